// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { Note } from "../../lib/note";
import type { UnsavedEdit } from "./unsavedEdits";
import { useAutosave, type SaveNote } from "./useAutosave";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const note: Note = {
  id: "note-1-abcdef",
  title: "",
  content: "",
  category: "uncategorized",
  author: "A",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
};

let handle: ReturnType<typeof useAutosave<Note>>;
function Probe({ onSave, recovered = null }: { onSave: SaveNote<Note>; recovered?: UnsavedEdit | null }) {
  handle = useAutosave(note, onSave, recovered);
  return null;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function mount(onSave: SaveNote<Note>, recovered: UnsavedEdit | null = null) {
  const root = createRoot(document.createElement("div"));
  act(() => root.render(createElement(Probe, { onSave, recovered })));
  return root;
}

it("saves once after 350 ms of quiet, with the derived title", () => {
  const onSave = vi.fn();
  const root = mount(onSave);
  act(() => handle.edit({ content: "He" }));
  vi.advanceTimersByTime(200);
  act(() => handle.edit({ content: "Hello world" }));
  vi.advanceTimersByTime(349);
  expect(onSave).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(onSave).toHaveBeenCalledOnce();
  expect(onSave.mock.calls[0][0]).toMatchObject({ title: "Hello world", content: "Hello world" });
  act(() => root.unmount());
  expect(onSave).toHaveBeenCalledOnce();
});

it("closing the page within 350 ms saves the last keystrokes once", () => {
  const onSave = vi.fn();
  const root = mount(onSave);
  act(() => handle.edit({ title: "Untitled", content: "word" }));
  act(() => root.unmount());
  vi.advanceTimersByTime(1000);
  expect(onSave).toHaveBeenCalledOnce();
  expect(onSave.mock.calls[0][0]).toMatchObject({ title: "word", content: "word" });
});

it("a forced commit saves at once and a replaced snapshot is not saved back", () => {
  const onSave = vi.fn();
  const root = mount(onSave);
  act(() => handle.edit({ title: "Typed" }));
  act(() => handle.commit());
  expect(onSave.mock.calls[0][0].title).toBe("Typed");
  act(() => handle.edit({ content: "mine" }));
  act(() => handle.replace({ title: "Cloud", content: "theirs", thumbnailUrl: null }));
  act(() => root.unmount());
  vi.advanceTimersByTime(1000);
  expect(onSave).toHaveBeenCalledOnce();
});

it("each save names the text it was typed over: the opened text, then the last save, then a text taken from outside", () => {
  const onSave = vi.fn();
  const root = mount(onSave);
  act(() => handle.edit({ content: "one" }));
  act(() => handle.commit());
  act(() => handle.edit({ content: "one two" }));
  act(() => handle.commit());
  act(() => handle.replace({ title: "Cloud", content: "theirs", thumbnailUrl: null }));
  act(() => handle.edit({ content: "theirs and mine" }));
  act(() => handle.commit());
  expect(onSave.mock.calls.map(([saved]) => [saved.editedFrom, saved.content])).toEqual([
    ["", "one"],
    ["one", "one two"],
    ["theirs", "theirs and mine"],
  ]);
  act(() => root.unmount());
});

it("the pending edit is the unsaved snapshot, then the save on its way, until that save has finished", async () => {
  let finish = () => {};
  const onSave = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
  const root = mount(onSave);
  expect(handle.pending()).toBeNull();
  act(() => handle.edit({ content: "tide" }));
  expect(handle.pending()).toMatchObject({ content: "tide", editedFrom: "" });

  let flushed = false;
  const flushing = handle.flush().then(() => (flushed = true));
  expect(onSave).toHaveBeenCalledOnce();
  expect(handle.pending()).toMatchObject({ content: "tide", editedFrom: "" });
  await Promise.resolve();
  expect(flushed).toBe(false);

  finish();
  await flushing;
  expect(handle.pending()).toBeNull();
  act(() => root.unmount());
});

it("an edit recovered from an unloaded page is saved as the page opens, over the text it was typed on", () => {
  const onSave = vi.fn();
  const root = mount(onSave, { title: "", content: "kept words", thumbnailUrl: null, editedFrom: "older words" });
  expect(onSave).toHaveBeenCalledOnce();
  expect(onSave.mock.calls[0][0]).toMatchObject({ title: "kept words", content: "kept words", editedFrom: "older words" });
  act(() => root.unmount());
  expect(onSave).toHaveBeenCalledOnce();
});
