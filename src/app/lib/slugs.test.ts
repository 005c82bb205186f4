import { describe, expect, it } from "vitest";
import { findNoteBySlug, noteSlug, slugify } from "./slugs";

describe("slugify", () => {
  it.each([
    ["Hello, World!", "hello-world"],
    ["  --Déjà vu--  ", "d-j-vu"],
    ["", "untitled"],
    ["!!!", "untitled"],
    ["ÀÉÎ", "untitled"],
    ["a".repeat(70), "a".repeat(60)],
  ])("%j → %j", (text, slug) => {
    expect(slugify(text)).toBe(slug);
  });
});

describe("note slugs", () => {
  const hello = { id: "note-1700000000000-abc123", title: "Hello, World!" };
  const other = { id: "note-1700000000001-zzz999", title: "Hello, World!" };
  const file = { id: "local:/home/ada/notes/to-do.md", title: "to-do" };
  const notes = [other, hello, file];

  it("names a note by its title and the last six characters of its id", () => {
    expect(noteSlug(hello)).toBe("hello-world-abc123");
    expect(noteSlug({ ...hello, title: "" })).toBe("untitled-abc123");
  });

  it.each([
    ["its own slug", "hello-world-abc123", hello],
    ["a slug from an older title", "old-title-abc123", hello],
    ["the bare suffix", "abc123", hello],
    ["a file note whose id ends in a hyphenated name", noteSlug(file), file],
    ["an unknown suffix", "hello-world-abc124", undefined],
    ["a slug ending in a hyphen", "hello-", undefined],
    ["a partial suffix", "hello-c123", undefined],
    ["an empty slug", "", undefined],
  ])("finds by %s", (_name, slug, expected) => {
    expect(findNoteBySlug(notes, slug)).toBe(expected);
  });
});
