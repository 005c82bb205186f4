// @vitest-environment jsdom
// The body and the plain text are kept run by run between edits: after any
// edit they must equal what a fresh document (nothing kept) gives.
import { afterAll, expect, test } from "vitest";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";
import { createHeadlessEditor } from "./headless";
import { writeMarkdown } from "./markdownDialect";
import { getPlainText, getPlainTextAndMap } from "./plainText";

const LISTS = ["- one\n- two", "1. one\n2. two", "- [ ] task", "- [ ] "];
const blocks = Array.from({ length: 400 }, (_, i) => (i % 5 === 0 ? LISTS[(i / 5) % LISTS.length] : `Paragraph ${i} with *some* words.`));
const editor = createHeadlessEditor(blocks.join("\n\n"));
afterAll(() => editor.destroy());

/** The same document with new nodes throughout, so nothing written before applies. */
const fresh = (doc: PMNode) => doc.type.schema.nodeFromJSON(doc.toJSON());

function topLevelStart(doc: PMNode, index: number): number {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return pos;
}

const EDITS: ((tr: Transaction, index: number) => void)[] = [
  // Typing inside a block.
  (tr, index) => tr.insertText("x", topLevelStart(tr.doc, index) + 1),
  // A new list or paragraph between two blocks.
  (tr, index) => {
    const { schema } = tr.doc.type;
    const item = schema.nodes.listItem.create(null, schema.nodes.paragraph.create(null, schema.text("new")));
    const node = index % 2 ? schema.nodes.bulletList.create(null, item) : schema.nodes.paragraph.create(null, schema.text("new"));
    tr.insert(topLevelStart(tr.doc, index), node);
  },
  // A list turned into the other kind, same size: the lists after it may change their markers.
  (tr, index) => {
    const { schema } = tr.doc.type;
    const node = tr.doc.child(index);
    const other = node.type.name === "bulletList" ? schema.nodes.orderedList : node.type.name === "orderedList" ? schema.nodes.bulletList : null;
    if (other) tr.setNodeMarkup(topLevelStart(tr.doc, index), other);
  },
  // The last character of a block turned into a space or back: the next block may start without a line break.
  (tr, index) => {
    const node = tr.doc.child(index);
    if (!node.isTextblock || node.content.size === 0) return;
    const end = topLevelStart(tr.doc, index) + node.nodeSize - 1;
    tr.insertText(node.textContent.endsWith(" ") ? "x" : " ", end - 1, end);
  },
  // A block removed, so the blocks on either side meet.
  (tr, index) => {
    const start = topLevelStart(tr.doc, index);
    tr.delete(start, start + tr.doc.child(index).nodeSize);
  },
];

test("kept text matches a fresh writing after every kind of edit", () => {
  let seed = 7;
  const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
  writeMarkdown(editor.state.doc);
  getPlainText(editor.state.doc);
  for (let step = 0; step < 600; step++) {
    const tr = editor.state.tr;
    EDITS[step % EDITS.length](tr, next(tr.doc.childCount - 1));
    editor.view.dispatch(tr);
    const { doc } = editor.state;
    expect(writeMarkdown(doc)).toBe(writeMarkdown(fresh(doc)));
    expect(getPlainText(doc)).toBe(getPlainTextAndMap(fresh(doc)).text);
  }
});
