// @vitest-environment jsdom
// Code highlighting is redone only for the code blocks a transaction touches;
// after any edit it must equal what highlighting the whole document gives.
import { afterAll, expect, test } from "vitest";
import { EditorState } from "@tiptap/pm/state";
import { codeHighlightKey } from "./codeHighlight";
import { createHeadlessEditor } from "./headless";

const editor = createHeadlessEditor(
  [
    "Intro text.",
    "```javascript\nconst x = 1; // one\n```",
    "- a list\n\n  ```python\n  def f(): return 2\n  ```",
    '```xml\n<p class="a">tag</p>\n```',
    "End.",
  ].join("\n\n"),
);
// Plugins run only in a mounted editor.
editor.mount(document.createElement("div"));
afterAll(() => editor.destroy());

function tokens(state: EditorState): string[] {
  return codeHighlightKey
    .getState(state)!
    .find()
    .map((d) => `${d.from}-${d.to}:${(d as unknown as { type: { attrs: { class: string } } }).type.attrs.class}`)
    .sort();
}

/** The highlighting of the same document highlighted from scratch. */
function fresh(): string[] {
  return tokens(EditorState.create({ doc: editor.state.doc, plugins: editor.state.plugins }));
}

test("highlighting gives each token its grammar's classes, nested classes joined", () => {
  const { doc } = editor.state;
  const text = (entry: string) => {
    const [range, className] = entry.split(":");
    const [from, to] = range.split("-").map(Number);
    return `${doc.textBetween(from, to)}=${className}`;
  };
  const all = tokens(editor.state).map(text);
  expect(all).toEqual(
    expect.arrayContaining([
      "const=hljs-keyword",
      "1=hljs-number",
      "// one=hljs-comment",
      "def=hljs-keyword",
      "f=hljs-title function_",
      "p=hljs-tag hljs-name",
      "class=hljs-tag hljs-attr",
      '"a"=hljs-tag hljs-string',
    ]),
  );
});

test("highlighting kept across edits matches highlighting the whole document afresh", () => {
  let seed = 11;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const codeBlockAt = () => {
    const starts: number[] = [];
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === "codeBlock") starts.push(pos);
    });
    return starts.length ? starts[next(starts.length)] : null;
  };
  const edits = [
    (at: number) => editor.commands.insertContentAt(at, "return x; "),
    (at: number) => editor.view.dispatch(editor.state.tr.insertText(" = 42 /* c */ ", at)),
    (at: number) => editor.commands.deleteRange({ from: at, to: Math.min(at + 9, editor.state.doc.content.size) }),
    (at: number) => editor.chain().setTextSelection(at).splitBlock().run(),
    (at: number) => editor.chain().setTextSelection(at).joinBackward().run(),
    (at: number) => editor.chain().setTextSelection(at).toggleCodeBlock().run(),
    () => {
      const pos = codeBlockAt();
      if (pos !== null) editor.view.dispatch(editor.state.tr.setNodeAttribute(pos, "language", ["python", "json", null][next(3)]));
    },
    () => {
      const pos = codeBlockAt();
      if (pos !== null) editor.view.dispatch(editor.state.tr.insertText("let y = 'two';", pos + 1));
    },
  ];
  for (let i = 0; i < 150; i++) {
    const at = 1 + next(editor.state.doc.content.size - 1);
    edits[next(edits.length)](at);
    expect(tokens(editor.state), `after edit ${i}`).toEqual(fresh());
  }
  expect(tokens(editor.state).length).toBeGreaterThan(0);
});
