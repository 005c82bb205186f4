// Operations the page performs on the editor through its handle.
import type { Editor } from "@tiptap/core";
import { NodeSelection, TextSelection } from "@tiptap/pm/state";
import { plainRangeToDocRange } from "./plainText";

function clamp(pos: number, size: number): number {
  return Math.min(Math.max(0, Math.round(pos)), size);
}

/**
 * Puts `text` over [from, to] as plain text, the caret at the valid position
 * nearest to its end, scrolled into view, and gives the editor focus.
 */
export function replaceRange(editor: Editor, from: number, to: number, text: string): void {
  const size = editor.state.doc.content.size;
  const start = clamp(from, size);
  const end = clamp(Math.max(from, to), size);
  const tr = editor.state.tr.insertText(text, start, end);
  const caret = clamp(start + text.length, tr.doc.content.size);
  tr.setSelection(TextSelection.near(tr.doc.resolve(caret), -1)).scrollIntoView();
  editor.view.dispatch(tr);
  editor.view.focus();
}

/** Replaces a range of the plain-text projection; nothing happens when it cannot be mapped. */
export function applySuggestion(editor: Editor, start: number, end: number, replacement: string): void {
  const range = plainRangeToDocRange(editor.state.doc, start, end);
  if (range) replaceRange(editor, range.from, range.to, replacement);
}

/** Focuses the editor with the caret at `pos` (clamped into the document), scrolled into view. */
export function focusAt(editor: Editor, pos: number): void {
  const { doc } = editor.state;
  const at = clamp(pos, doc.content.size);
  editor.view.focus();
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(doc.resolve(at))).scrollIntoView());
}

/** Scrolls a heading to the top of its scroll area and selects it; anything else is ignored. */
export function scrollToHeading(editor: Editor, pos: number): void {
  const { doc } = editor.state;
  if (pos < 0 || pos >= doc.content.size) return;
  const node = doc.nodeAt(pos);
  if (node?.type.name !== "heading") return;
  (editor.view.nodeDOM(pos) as HTMLElement | null)?.scrollIntoView({ behavior: "smooth", block: "start" });
  editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(doc, pos)));
}
