// @vitest-environment jsdom
import { beforeEach, expect, test } from "vitest";
import { UNSAVED_EDITS_KEY, forgetUnsavedEdit, keepUnsavedEdit, keptEditIds, unsavedEditFor } from "./unsavedEdits";

const note = { id: "note-1-abcdef", title: "Harbour log", content: "Harbour log" };
const edit = (content: string, title = "") => ({ title, content, thumbnailUrl: null, editedFrom: "Harbour log" });

beforeEach(() => localStorage.clear());

test.each([
  ["an edit the note lacks", true, edit("Harbour log and tides")],
  ["a typed title the note lacks", true, edit("Harbour log", "Logbook")],
  ["an edit whose save landed after all", false, edit("Harbour log")],
  ["a landed edit with the title typed as the note holds it", false, edit("Harbour log", "Harbour log")],
])("%s: offered back %s", (_name, offered, kept) => {
  keepUnsavedEdit(note.id, kept);
  expect(unsavedEditFor(note)).toEqual(offered ? kept : null);
});

test("edits are kept per note until forgotten, and unreadable storage offers nothing", () => {
  keepUnsavedEdit(note.id, edit("one"));
  keepUnsavedEdit("note-2-ghijkl", edit("two"));
  forgetUnsavedEdit(note.id);
  expect(unsavedEditFor(note)).toBeNull();
  expect(unsavedEditFor({ ...note, id: "note-2-ghijkl" })?.content).toBe("two");
  expect(keptEditIds()).toEqual(["note-2-ghijkl"]);

  localStorage.setItem(UNSAVED_EDITS_KEY, "{not json");
  expect(unsavedEditFor(note)).toBeNull();
  localStorage.setItem(UNSAVED_EDITS_KEY, JSON.stringify({ [note.id]: { content: 3 } }));
  expect(unsavedEditFor(note)).toBeNull();
  expect(keptEditIds()).toEqual([]);
});
