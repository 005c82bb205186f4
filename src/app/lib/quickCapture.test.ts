import { describe, expect, it, vi } from "vitest";
import { captureNoteFields, commandKeyLabel, createCaptureSaver, type CaptureDeps } from "./quickCapture";

describe("captureNoteFields", () => {
  it.each([
    ["", null],
    ["  \n\t \n", null],
    ["Buy milk", { title: "Buy milk", content: "Buy milk" }],
    ["\n\n  Groceries  \n- milk\n\n", { title: "Groceries", content: "Groceries  \n- milk" }],
    ["a\r\nb", { title: "a", content: "a\r\nb" }],
  ])("%j", (text, expected) => {
    const note = captureNoteFields(text);
    if (expected === null) expect(note).toBeNull();
    else expect(note).toEqual({ ...expected, category: "uncategorized", author: "Me" });
  });

  it("cuts the title to 80 characters and keeps the whole text", () => {
    const line = "x".repeat(79) + "😀" + "tail";
    const note = captureNoteFields(`${line}\nsecond`)!;
    expect(Array.from(note.title!)).toHaveLength(80);
    expect(note.title!.endsWith("😀")).toBe(true);
    expect(note.content).toBe(`${line}\nsecond`);
  });
});

function deps(overrides: Partial<CaptureDeps> = {}) {
  const calls: string[] = [];
  const base: CaptureDeps = {
    scope: () => "user_1",
    create: vi.fn(async (scope: string) => void calls.push(`create:${scope}`)),
    announce: vi.fn(async () => void calls.push("announce")),
    hide: vi.fn(async () => void calls.push("hide")),
  };
  return { calls, deps: { ...base, ...overrides } };
}

describe("createCaptureSaver", () => {
  it("creates, then announces, then hides", async () => {
    const { calls, deps: d } = deps();
    expect(await createCaptureSaver(d)("Idea")).toEqual({ kind: "saved" });
    expect(calls).toEqual(["create:user_1", "announce", "hide"]);
  });

  it("only hides on blank text", async () => {
    const { calls, deps: d } = deps();
    expect(await createCaptureSaver(d)("   ")).toEqual({ kind: "empty" });
    expect(calls).toEqual(["hide"]);
  });

  it("ignores a save while one is writing", async () => {
    let finish!: () => void;
    const create = vi
      .fn<CaptureDeps["create"]>()
      .mockImplementationOnce(() => new Promise<void>((r) => (finish = r)))
      .mockResolvedValue(undefined);
    const { deps: d } = deps({ create });
    const save = createCaptureSaver(d);
    const first = save("one");
    expect(await save("two")).toEqual({ kind: "busy" });
    finish();
    expect(await first).toEqual({ kind: "saved" });
    expect(create).toHaveBeenCalledTimes(1);
    expect(await save("three")).toEqual({ kind: "saved" });
  });

  it("keeps the panel open with the message when the write fails, and allows a retry", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const create = vi
      .fn<CaptureDeps["create"]>()
      .mockRejectedValueOnce(new Error("QuotaExceededError"))
      .mockRejectedValueOnce("odd")
      .mockResolvedValueOnce(undefined);
    const { calls, deps: d } = deps({ create });
    const save = createCaptureSaver(d);
    expect(await save("x")).toEqual({ kind: "failed", message: "QuotaExceededError" });
    expect(await save("x")).toEqual({ kind: "failed", message: "Couldn't save note" });
    expect(calls).toEqual([]);
    expect(await save("x")).toEqual({ kind: "saved" });
  });

  it("a failing hide does not turn a save into a failure", async () => {
    const { deps: d } = deps({ hide: () => Promise.reject(new Error("no window")) });
    expect(await createCaptureSaver(d)("x")).toEqual({ kind: "saved" });
  });
});

describe("commandKeyLabel", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", "⌘"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "Ctrl"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Ctrl"],
  ])("%s", (ua, label) => expect(commandKeyLabel(ua)).toBe(label));
});
