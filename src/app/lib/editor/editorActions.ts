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

/**
 * Focuses the editor with the caret where it is, scrolled into view. At once,
 * not on the next frame: a key pressed right after belongs to the editor.
 */
export function focusCaret(editor: Editor): void {
  editor.view.focus();
  editor.view.dispatch(editor.state.tr.scrollIntoView());
}

/** Focuses the editor with the caret at `pos` (clamped into the document), scrolled into view. */
export function focusAt(editor: Editor, pos: number): void {
  const { doc } = editor.state;
  const at = clamp(pos, doc.content.size);
  editor.view.focus();
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(doc.resolve(at))).scrollIntoView());
}

/** Focuses the editor with the caret at the end of the document. */
export function focusEnd(editor: Editor): void {
  focusAt(editor, editor.state.doc.content.size);
}

const SCROLL_CHECK_MS = 150;
const SCROLL_CHECKS = 20;

/**
 * Smooth-scrolls `element` to the top (or the middle) of its scroll area.
 * Blocks out of sight take their real height only once they are drawn, as
 * they come near, so the scroll may stop short: once it stands still the
 * element is put in place again, until it stays there. The reader's own
 * scrolling ends this.
 */
export function scrollIntoPlace(element: HTMLElement, block: "start" | "center" = "start"): void {
  element.scrollIntoView({ behavior: "smooth", block });
  const root = element.closest<HTMLElement>(".note-scroll-root");
  if (!root) return;
  let checks = SCROLL_CHECKS;
  let last = root.scrollTop;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = () => {
    clearTimeout(timer);
    root.removeEventListener("wheel", stop);
    root.removeEventListener("touchstart", stop);
  };
  const check = () => {
    if (!element.isConnected || checks-- <= 0) return stop();
    const moving = root.scrollTop !== last;
    if (!moving) element.scrollIntoView({ behavior: "instant", block });
    if (!moving && root.scrollTop === last) return stop();
    last = root.scrollTop;
    timer = setTimeout(check, SCROLL_CHECK_MS);
  };
  root.addEventListener("wheel", stop, { passive: true });
  root.addEventListener("touchstart", stop, { passive: true });
  timer = setTimeout(check, SCROLL_CHECK_MS);
}

/** Scrolls a heading to the top of its scroll area and selects it; anything else is ignored. */
export function scrollToHeading(editor: Editor, pos: number): void {
  const { doc } = editor.state;
  if (pos < 0 || pos >= doc.content.size) return;
  const node = doc.nodeAt(pos);
  if (node?.type.name !== "heading") return;
  // Selected first: a heading far from the viewport is drawn in full only once it holds the selection.
  editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(doc, pos)));
  const element = editor.view.nodeDOM(pos);
  if (element instanceof HTMLElement) scrollIntoPlace(element);
}
