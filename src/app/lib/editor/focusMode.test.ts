// @vitest-environment jsdom
// Focus mode lights the sentence around the caret and nothing else; the rest
// of the document is dimmed by the editable element's class.
import { afterAll, expect, test } from "vitest";
import { createHeadlessEditor } from "./headless";
import { focusModeKey, setFocusMode } from "./focusMode";

const editor = createHeadlessEditor("");
// Plugins run only in a mounted editor.
editor.mount(document.createElement("div"));
afterAll(() => editor.destroy());

const litText = () => {
  const { doc } = editor.state;
  return focusModeKey
    .getState(editor.state)!
    .decorations.find()
    .map((d) => doc.textBetween(d.from, d.to));
};
const type = (text: string) => editor.view.dispatch(editor.state.tr.insertText(text));
const focusClass = () => editor.view.dom.classList.contains("tdl-focus-on");

/** Puts the caret `offset` characters into the first block whose text starts with `start`. */
function caretIn(start: string, offset: number) {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isTextblock && node.textContent.startsWith(start)) at = pos + 1 + offset;
    return at < 0;
  });
  editor.commands.setTextSelection(at);
}

test.each([
  { name: "inside a sentence", block: "One", offset: 7, lit: ["Two is here. "] },
  { name: "just after a closing space", block: "One", offset: 5, lit: ["Two is here. "] },
  { name: "in the last sentence", block: "One", offset: 20, lit: ["Three."] },
  { name: "in a heading", block: "Head", offset: 1, lit: ["Head. "] },
  { name: "in a code block", block: "code", offset: 2, lit: [] },
  { name: "in a list item", block: "item", offset: 1, lit: ["item one. "] },
  { name: "before a link that reaches into the next sentence", block: "See", offset: 1, lit: ["See "] },
  { name: "after a link that reaches back into the sentence before", block: "See", offset: 16, lit: [" now. "] },
  { name: "in a sentence holding a whole link", block: "See", offset: 26, lit: ["Then a link. "] },
])("the caret $name lights its sentence only", ({ block, offset, lit }) => {
  editor.commands.setContent(
    [
      "# Head. Line",
      "One. Two is here. Three.",
      "```\ncode. stays\n```",
      "- item one. item two",
      "See [the site. Here](https://x.example) now. Then [a link](https://y.example). End.",
    ].join("\n\n"),
  );
  editor.view.dispatch(setFocusMode(editor.state.tr, true));
  caretIn(block, offset);
  expect(litText()).toEqual(lit);
});

test("typing keeps the lit sentence in step, and switching off lights and dims nothing", () => {
  editor.commands.setContent("First one. Second");
  editor.view.dispatch(setFocusMode(editor.state.tr, true));
  expect(focusClass()).toBe(true);
  editor.commands.setTextSelection(editor.state.doc.content.size - 1);
  type(" grows. Third");
  expect(litText()).toEqual(["Third"]);
  editor.commands.splitBlock();
  expect(litText()).toEqual([]);
  type("New block");
  expect(litText()).toEqual(["New block"]);

  editor.view.dispatch(setFocusMode(editor.state.tr, false));
  expect(litText()).toEqual([]);
  expect(focusClass()).toBe(false);
});
