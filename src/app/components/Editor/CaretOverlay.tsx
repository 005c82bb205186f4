// The drawn caret and the selection handles. Both are measured from the
// selection at most once per animation frame, whatever asked for it, and are
// moved only when their place changed by 0.1 px or more.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { mountedViewDom } from "./mountedView";

interface Box {
  left: number;
  top: number;
  height: number;
}

function moved(a: Box | null, b: Box): boolean {
  return !a || Math.abs(a.left - b.left) >= 0.1 || Math.abs(a.top - b.top) >= 0.1 || Math.abs(a.height - b.height) >= 0.1;
}

function place(element: HTMLElement | null, box: Box, last: { current: Box | null }): void {
  if (!element || !moved(last.current, box)) return;
  last.current = box;
  element.style.transform = `translate(${box.left}px, ${box.top}px)`;
  element.style.height = `${box.height}px`;
}

function show(element: HTMLElement | null, visible: boolean): void {
  if (element) element.dataset.visible = visible ? "true" : "false";
}

export function CaretOverlay({ editor, container }: { editor: Editor; container: RefObject<HTMLDivElement | null> }) {
  const caret = useRef<HTMLDivElement>(null);
  const startHandle = useRef<HTMLDivElement>(null);
  const endHandle = useRef<HTMLDivElement>(null);
  const lastCaret = useRef<Box | null>(null);
  const lastStart = useRef<Box | null>(null);
  const lastEnd = useRef<Box | null>(null);
  const [viewDom, setViewDom] = useState<HTMLElement | null>(() => mountedViewDom(editor));

  // The view may be attached after this overlay's first render (or again after a remount).
  useEffect(() => {
    const update = () => setViewDom(mountedViewDom(editor));
    update();
    editor.on("mount", update);
    editor.on("create", update);
    return () => {
      editor.off("mount", update);
      editor.off("create", update);
    };
  }, [editor]);

  useEffect(() => {
    const root = container.current;
    if (!root || !viewDom) return;
    let frame = 0;

    const measure = () => {
      frame = 0;
      if (!mountedViewDom(editor)) return;
      const { view, state } = editor;
      const focused = view.hasFocus();
      const { selection } = state;
      const origin = root.getBoundingClientRect();
      const boxAt = (pos: number): Box => {
        const coords = view.coordsAtPos(pos);
        return { left: coords.left - origin.left, top: coords.top - origin.top, height: coords.bottom - coords.top };
      };
      const textSelection = selection instanceof TextSelection;
      show(caret.current, focused && selection.empty && textSelection);
      show(startHandle.current, focused && !selection.empty && textSelection);
      show(endHandle.current, focused && !selection.empty && textSelection);
      if (!focused || !textSelection) return;
      if (selection.empty) {
        const line = boxAt(selection.head);
        place(caret.current, { left: line.left - 1.5, top: line.top - 0.075 * line.height, height: 1.15 * line.height }, lastCaret);
      } else {
        place(startHandle.current, boxAt(selection.from), lastStart);
        place(endHandle.current, boxAt(selection.to), lastEnd);
      }
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };

    editor.on("transaction", schedule);
    editor.on("focus", schedule);
    editor.on("blur", schedule);
    const resize = new ResizeObserver(schedule);
    resize.observe(root);
    resize.observe(viewDom);
    const mutations = new MutationObserver(schedule);
    mutations.observe(viewDom, { childList: true, subtree: true, attributes: true, characterData: true });
    window.addEventListener("resize", schedule);
    document.fonts?.addEventListener("loadingdone", schedule);
    document.fonts?.ready.then(schedule);
    schedule();
    return () => {
      cancelAnimationFrame(frame);
      editor.off("transaction", schedule);
      editor.off("focus", schedule);
      editor.off("blur", schedule);
      resize.disconnect();
      mutations.disconnect();
      window.removeEventListener("resize", schedule);
      document.fonts?.removeEventListener("loadingdone", schedule);
    };
  }, [editor, container, viewDom]);

  /** Dragging a knob moves its end of the selection; the other end stays, and the selection never empties. */
  const drag = (which: "start" | "end") => (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.stopPropagation();
    const knob = event.currentTarget;
    knob.setPointerCapture(event.pointerId);
    const { from, to } = editor.state.selection;
    const onMove = (move: PointerEvent) => {
      const hit = editor.view.posAtCoords({ left: move.clientX, top: move.clientY });
      if (!hit) return;
      const { doc } = editor.state;
      const [anchor, head] = which === "start" ? [to, Math.min(hit.pos, to - 1)] : [from, Math.max(hit.pos, from + 1)];
      const clamped = Math.min(Math.max(head, 0), doc.content.size);
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, anchor, clamped)));
    };
    const onUp = () => {
      knob.removeEventListener("pointermove", onMove);
      knob.removeEventListener("pointerup", onUp);
      knob.removeEventListener("pointercancel", onUp);
    };
    knob.addEventListener("pointermove", onMove);
    knob.addEventListener("pointerup", onUp);
    knob.addEventListener("pointercancel", onUp);
  };

  return (
    <>
      <div ref={caret} className="tdl-caret" data-visible="false" aria-hidden="true" />
      <div ref={startHandle} className="tdl-handle tdl-handle-start" data-visible="false" aria-hidden="true">
        <div className="tdl-handle-knob" onPointerDown={drag("start")} />
      </div>
      <div ref={endHandle} className="tdl-handle tdl-handle-end" data-visible="false" aria-hidden="true">
        <div className="tdl-handle-knob" onPointerDown={drag("end")} />
      </div>
    </>
  );
}
