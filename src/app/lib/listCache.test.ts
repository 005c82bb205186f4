// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { clearNotesCache, readRawNotesCache, writeRawNotesCache } from "./listCache";
import type { ApiNote } from "./note";

const row: ApiNote = {
  id: "note-1-abc123",
  title: "enc:v1:AAAAAAAAAAAAAAAA:BBBB",
  content: "enc:v1:CCCCCCCCCCCCCCCC:DDDD",
  category: "Drafts",
  author: "Ada",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
  trashed: true,
};

beforeEach(() => localStorage.clear());

describe("ciphertext list cache", () => {
  it("round-trips rows per scope under the cache key", () => {
    writeRawNotesCache("u1", [row]);
    expect(readRawNotesCache("u1")).toEqual([row]);
    expect(readRawNotesCache("u2")).toBeNull();
    expect(JSON.parse(localStorage.getItem("brevora:cache:v2:u1")!)).toEqual([row]);
    clearNotesCache("u1");
    expect(readRawNotesCache("u1")).toBeNull();
  });

  it.each([
    ["not JSON", "{oops"],
    ["an object", '{"rows":[]}'],
    ["null", "null"],
    ["a string", '"[]"'],
  ])("a stored value that is %s reads as no cache", (_name, stored) => {
    localStorage.setItem("brevora:cache:v2:u1", stored);
    expect(readRawNotesCache("u1")).toBeNull();
  });
});
