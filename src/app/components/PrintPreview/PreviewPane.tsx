// The print preview: the open note as its printed page, beside the editor,
// converted again as the note changes. The page is shown in a frame in which
// nothing runs. Loaded on first use (the default export).
import { useDeferredValue, useMemo, useRef } from "react";
import { noteHtml } from "../../lib/print/noteHtml";
import { DOCUMENT_FRAME_SANDBOX, printHtmlViaIframe } from "../../lib/print/printHtml";
import { clampSplit } from "./split";
import "./PreviewPane.css";

export interface PreviewPaneProps {
  title: string;
  body: string;
  /** The editor pane's share of the window, in percent. */
  split: number;
  onSplitChange: (split: number) => void;
  onDraggingChange?: (dragging: boolean) => void;
  /** 640 px or less: the preview takes the whole width, with no divider. */
  narrow?: boolean;
  dark?: boolean;
  onClose: () => void;
}

/** Prints what the preview shows. */
export function printNote(title: string, body: string): void {
  printHtmlViaIframe(noteHtml({ title: title || "Untitled", body }));
}

function PreviewPane({ title, body, split, onSplitChange, onDraggingChange, narrow = false, dark = false, onClose }: PreviewPaneProps) {
  const shownTitle = title || "Untitled";
  // Typing stays quick: the page is converted again when there is time.
  const deferredTitle = useDeferredValue(shownTitle);
  const deferredBody = useDeferredValue(body);
  const html = useMemo(() => noteHtml({ title: deferredTitle, body: deferredBody }), [deferredTitle, deferredBody]);
  const dragging = useRef(false);

  const divider = narrow ? null : (
    <div
      className="tdl-split-divider"
      title="Drag to resize"
      role="separator"
      aria-orientation="vertical"
      aria-valuenow={Math.round(split)}
      onPointerDown={(event) => {
        event.preventDefault();
        event.currentTarget.setPointerCapture(event.pointerId);
        dragging.current = true;
        event.currentTarget.dataset.dragging = "true";
        onDraggingChange?.(true);
      }}
      onPointerMove={(event) => {
        if (dragging.current) onSplitChange(clampSplit((event.clientX / window.innerWidth) * 100));
      }}
      onPointerUp={(event) => {
        dragging.current = false;
        delete event.currentTarget.dataset.dragging;
        onDraggingChange?.(false);
      }}
      onPointerCancel={(event) => {
        dragging.current = false;
        delete event.currentTarget.dataset.dragging;
        onDraggingChange?.(false);
      }}
    >
      <span className="tdl-split-grip" />
    </div>
  );

  return (
    <aside
      className={`tdl-print-preview${dark ? " is-dark" : ""}${narrow ? " is-narrow" : ""}`}
      style={narrow ? undefined : { width: `${100 - split}%` }}
      aria-label="Print preview"
    >
      {divider}
      <div className="tdl-print-pane">
        <header className="tdl-print-header">
          <div className="tdl-print-heading">
            <div className="tdl-print-label">Print preview</div>
            <div className="tdl-print-title">{shownTitle}</div>
          </div>
          <button type="button" className="tdl-print-button" onClick={() => printHtmlViaIframe(html)}>
            <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
              <path d="M4 6V2h8v4M4 12H2V7h12v5h-2M4 10h8v4H4z" stroke="currentColor" strokeWidth="1.3" fill="none" strokeLinejoin="round" />
            </svg>
            Print
          </button>
          <button type="button" className="tdl-print-close" aria-label="Close print preview" onClick={onClose}>
            ×
          </button>
        </header>
        <iframe className="tdl-print-page" title="Printed page" sandbox={DOCUMENT_FRAME_SANDBOX} srcDoc={html} />
      </div>
    </aside>
  );
}

export default PreviewPane;
