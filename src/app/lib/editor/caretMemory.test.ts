import { describe, expect, test } from "vitest";
import { currentPagePath, readCaret, writeCaret } from "./caretMemory";

function memoryStorage(): Storage {
  const data = new Map<string, string>();
  return {
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
    clear: () => data.clear(),
    key: (i) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
  };
}

describe("caret memory", () => {
  test("positions are kept per page path and must fit the document", () => {
    const storage = memoryStorage();
    writeCaret("/note/a-123456", 42, storage);
    expect(storage.getItem("tdl_cursor_/note/a-123456")).toBe("42");
    expect(readCaret("/note/a-123456", 100, storage)).toBe(42);
    expect(readCaret("/note/a-123456", 41, storage)).toBeNull();
    expect(readCaret("/note/other", 100, storage)).toBeNull();
    storage.setItem("tdl_cursor_/x", "12abc");
    expect(readCaret("/x", 100, storage)).toBeNull();
  });

  test("storage failures are ignored", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("full"); } } as unknown as Storage;
    expect(() => writeCaret("/p", 1, broken)).not.toThrow();
    expect(readCaret("/p", 10, broken)).toBeNull();
  });

  test("the page path is the hash route when there is one", () => {
    expect(currentPagePath({ hash: "#/note/abc-123456", pathname: "/index.html" })).toBe("/note/abc-123456");
    expect(currentPagePath({ hash: "", pathname: "/home" })).toBe("/home");
  });
});
