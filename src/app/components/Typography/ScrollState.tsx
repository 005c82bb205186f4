// The heading index: a pill at the bottom left showing how far the note is
// scrolled, which opens into the numbered outline of its headings. A row
// asks the editor to scroll to its heading.
import { useEffect, useRef, useState } from "react";
import { activeHeadingIndex, type Heading } from "../../lib/editor/headingIndex";
import "./ScrollState.css";

export interface ScrollStateProps {
  headings: readonly Heading[];
  /** The note body's scroll percentage, 0 to 100. */
  percent: number;
  /** The user is typing: the index fades and ignores the pointer. */
  typing?: boolean;
  /** Height of the on-screen keyboard, in px. */
  keyboard?: number;
  onJump: (pos: number) => void;
}

export function ScrollState({ headings, percent, typing = false, keyboard = 0, onJump }: ScrollStateProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  // A press anywhere outside closes it.
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", onDown, { capture: true });
    return () => window.removeEventListener("pointerdown", onDown, { capture: true });
  }, [open]);

  if (headings.length === 0) return null;
  const active = activeHeadingIndex(percent, headings.length);

  return (
    <div
      ref={root}
      className={`tdl-index${open ? " is-open" : ""}${typing ? " is-typing" : ""}`}
      style={{ bottom: 24 + keyboard }}
      data-testid="heading-index"
    >
      <div className="tdl-index-list" role="list" aria-hidden={!open}>
        {headings.map((heading, i) => (
          <button
            type="button"
            role="listitem"
            key={`${heading.pos}:${heading.prefix}`}
            className={`tdl-index-row${i === active ? " is-active" : ""}`}
            style={{ paddingLeft: 12 + 8 * (heading.level - 1) }}
            tabIndex={open ? 0 : -1}
            onClick={() => onJump(heading.pos)}
          >
            <span className="tdl-index-prefix">{heading.prefix}</span>
            <span className="tdl-index-text">{heading.text}</span>
          </button>
        ))}
      </div>
      <button
        type="button"
        className="tdl-index-bar"
        aria-label={open ? "Collapse index" : "Expand index"}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <svg className="tdl-index-icon" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
          <path d="M2 4h12M2 8h9M2 12h11" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" fill="none" />
        </svg>
        <span className="tdl-index-word">Index</span>
        <svg className="tdl-index-chevron" width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
          <path d="M2 6.5 5 3.5 8 6.5" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" fill="none" />
        </svg>
        <span className="tdl-index-percent">{Math.round(percent)}%</span>
      </button>
    </div>
  );
}
