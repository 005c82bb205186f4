// Typewriter scrolling: in focus mode the line being written is held at 40%
// of the window height. Typing only ever scrolls down to it; a jump of the
// caret (20 positions or more) and switching focus mode on recentre it
// smoothly, in either direction. Blocks out of sight are drawn in full only
// as they come near and may then change height, so every scroll is checked
// again once the page has settled.
import { useEffect, type RefObject } from "react";
import type { Editor } from "@tiptap/core";

const TYPEWRITER_LINE = 0.4;
const JUMP = 20;
const SLACK = 2;
const SETTLE_CHECKS = 4;
const SMOOTH_SCROLL_CHECK_MS = 700;

function scrollRootOf(element: HTMLElement | null): HTMLElement | null {
  return element?.closest<HTMLElement>(".note-scroll-root") ?? null;
}

/** How far the caret sits below the typewriter line (negative: above it). */
function caretOffset(editor: Editor): number {
  const top = editor.view.coordsAtPos(editor.state.selection.head).top;
  return top - TYPEWRITER_LINE * window.innerHeight;
}

function clampedTop(root: HTMLElement, top: number): number {
  return Math.min(Math.max(0, top), root.scrollHeight - root.clientHeight);
}

export function useTypewriterScroll(editor: Editor | null, focusMode: boolean, container: RefObject<HTMLElement | null>) {
  useEffect(() => {
    if (!editor || !focusMode) return;
    const root = scrollRootOf(container.current);
    if (!root) return;
    let previousHead = editor.state.selection.head;
    let frame = 0;
    let jumped = false;
    let checksLeft = 0;
    let settleTimer: ReturnType<typeof setTimeout> | undefined;

    /** Smooth-scrolls the caret onto the line, then puts it exactly there once the scroll is over. */
    const recentre = () => {
      root.scrollTo({ top: clampedTop(root, root.scrollTop + caretOffset(editor)), behavior: "smooth" });
      clearTimeout(settleTimer);
      settleTimer = setTimeout(() => {
        if (editor.isDestroyed) return;
        const offset = caretOffset(editor);
        if (Math.abs(offset) >= SLACK) root.scrollTop = clampedTop(root, root.scrollTop + offset);
      }, SMOOTH_SCROLL_CHECK_MS);
    };

    const settle = () => {
      frame = 0;
      if (editor.isDestroyed || !editor.view.hasFocus()) return;
      const offset = caretOffset(editor);
      if (jumped) {
        jumped = false;
        if (Math.abs(offset) >= SLACK) recentre();
      } else if (offset > SLACK) {
        root.scrollTop += offset;
        if (checksLeft-- > 0) schedule();
      }
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(settle);
    };
    const onChange = () => {
      checksLeft = SETTLE_CHECKS;
      schedule();
    };
    const onTransaction = ({ transaction }: { transaction: { docChanged: boolean; selectionSet: boolean } }) => {
      if (!transaction.docChanged && !transaction.selectionSet) return;
      const head = editor.state.selection.head;
      if (Math.abs(head - previousHead) >= JUMP && !transaction.docChanged) jumped = true;
      previousHead = head;
      onChange();
    };

    editor.on("transaction", onTransaction);
    editor.on("focus", onChange);
    // Switching on: the page's padding changes first, so wait two frames.
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        if (!editor.isDestroyed) recentre();
      });
    });
    return () => {
      editor.off("transaction", onTransaction);
      editor.off("focus", onChange);
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
      cancelAnimationFrame(frame);
      clearTimeout(settleTimer);
    };
  }, [editor, focusMode, container]);
}
