// @vitest-environment jsdom
// The dimming is kept up to date block by block; after any edit it must be
// what a fresh computation over the whole document gives.
import { afterAll, expect, test } from "vitest";
import type { EditorState } from "@tiptap/pm/state";
import { createHeadlessEditor } from "./headless";
import { focusModeKey, setFocusMode } from "./focusMode";

const editor = createHeadlessEditor(
  "# Heading one. Two\n\nFirst sentence here. Second one! Third?\n\n- item one. item two\n- [x] nope\n\n```\ncode. never dim\n```\n\n> Quoted text. More quoted.\n\nLast paragraph. End.",
);
// Plugins run only in a mounted editor.
editor.mount(document.createElement("div"));
afterAll(() => editor.destroy());

const dimmed = (state: EditorState) =>
  focusModeKey
    .getState(state)!
    .decorations.find()
    .map((d) => `${d.from}-${d.to}`)
    .sort();

function refreshed(): string[] {
  editor.view.dispatch(setFocusMode(editor.state.tr, false));
  expect(dimmed(editor.state)).toEqual([]);
  editor.view.dispatch(setFocusMode(editor.state.tr, true));
  return dimmed(editor.state);
}

test("incremental dimming matches a full recomputation after every kind of edit", () => {
  editor.view.dispatch(setFocusMode(editor.state.tr, true));
  let seed = 7;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const edits = [
    (at: number) => editor.commands.insertContentAt(at, "new words. "),
    (at: number) => editor.commands.setTextSelection(at),
    (at: number) => editor.chain().setTextSelection(at).splitBlock().run(),
    (at: number) => editor.commands.deleteRange({ from: at, to: Math.min(at + 12, editor.state.doc.content.size) }),
    (at: number) => editor.chain().setTextSelection(at).joinBackward().run(),
    (at: number) => editor.chain().setTextSelection(at).insertContent("! ").run(),
  ];
  for (let i = 0; i < 120; i++) {
    const at = 1 + next(editor.state.doc.content.size - 1);
    edits[next(edits.length)](at);
    const incremental = dimmed(editor.state);
    expect(incremental, `after edit ${i}`).toEqual(refreshed());
  }
});

test("the current sentence and code blocks are left bright", () => {
  editor.commands.setContent("One. Two is here. Three.\n\n```\ncode. stays\n```\n\nAfter.");
  editor.view.dispatch(setFocusMode(editor.state.tr, true));
  editor.commands.setTextSelection(1 + "One. Tw".length);
  const { doc } = editor.state;
  const dimmedText = focusModeKey
    .getState(editor.state)!
    .decorations.find()
    .map((d) => doc.textBetween(d.from, d.to));
  expect(dimmedText.sort()).toEqual(["After.", "One. ", "Three."]);
});
