// Typewriter scrolling: in focus mode the line being written is held at 40%
// of the window height. Typing only ever scrolls down to it; a jump of the
// caret (20 positions or more) and switching focus mode on recentre it
// smoothly, in either direction.
import { useEffect, type RefObject } from "react";
import type { Editor } from "@tiptap/core";

export const TYPEWRITER_LINE = 0.4;
const JUMP = 20;
const SLACK = 2;

function scrollRootOf(element: HTMLElement | null): HTMLElement | null {
  return element?.closest<HTMLElement>(".note-scroll-root") ?? null;
}

/** How far the caret sits below the typewriter line (negative: above it). */
function caretOffset(editor: Editor): number {
  const top = editor.view.coordsAtPos(editor.state.selection.head).top;
  return top - TYPEWRITER_LINE * window.innerHeight;
}

function smoothScrollBy(root: HTMLElement, delta: number): void {
  const top = Math.min(Math.max(0, root.scrollTop + delta), root.scrollHeight - root.clientHeight);
  root.scrollTo({ top, behavior: "smooth" });
}

export function useTypewriterScroll(editor: Editor | null, focusMode: boolean, container: RefObject<HTMLElement | null>) {
  useEffect(() => {
    if (!editor || !focusMode) return;
    const root = scrollRootOf(container.current);
    if (!root) return;
    let previousHead = editor.state.selection.head;
    let frame = 0;
    let jumped = false;

    const settle = () => {
      frame = 0;
      if (editor.isDestroyed || !editor.view.hasFocus()) return;
      const offset = caretOffset(editor);
      if (jumped) {
        if (Math.abs(offset) >= SLACK) smoothScrollBy(root, offset);
      } else if (offset > SLACK) {
        root.scrollTop += offset;
      }
      jumped = false;
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(settle);
    };
    const onTransaction = ({ transaction }: { transaction: { docChanged: boolean; selectionSet: boolean } }) => {
      if (!transaction.docChanged && !transaction.selectionSet) return;
      const head = editor.state.selection.head;
      if (Math.abs(head - previousHead) >= JUMP && !transaction.docChanged) jumped = true;
      previousHead = head;
      schedule();
    };

    editor.on("transaction", onTransaction);
    editor.on("focus", schedule);
    // Switching on: the page's padding changes first, so wait two frames.
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        if (!editor.isDestroyed) smoothScrollBy(root, caretOffset(editor));
      });
    });
    return () => {
      editor.off("transaction", onTransaction);
      editor.off("focus", schedule);
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
      cancelAnimationFrame(frame);
    };
  }, [editor, focusMode, container]);
}
