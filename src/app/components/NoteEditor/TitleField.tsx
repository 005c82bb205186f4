// The note's title: a single line that grows into a big title with a drawn
// caret while it has focus, and shrinks to a small label otherwise.

import { forwardRef, useImperativeHandle, useLayoutEffect, useRef, useState } from "react";

export interface TitleFieldProps {
  value: string;
  big: boolean;
  fontSize: number;
  dark: boolean;
  autoFocus: boolean;
  onChange(value: string): void;
  onFocus(): void;
  onBlur(): void;
  onEnter(): void;
}

export const TitleField = forwardRef<HTMLInputElement | null, TitleFieldProps>(function TitleField(props, ref) {
  const { value, big, fontSize, dark } = props;
  const input = useRef<HTMLInputElement>(null);
  const measure = useRef<HTMLSpanElement>(null);
  const [caretX, setCaretX] = useState(0);
  useImperativeHandle(ref, () => input.current as HTMLInputElement);

  // A new note's title takes focus during the first layout, so a touch keyboard opens.
  useLayoutEffect(() => {
    if (props.autoFocus) input.current?.focus();
  }, []);

  const remeasure = () => {
    const el = input.current;
    const span = measure.current;
    if (!el || !span) return;
    span.textContent = el.value.slice(0, el.selectionStart ?? el.value.length);
    setCaretX(span.getBoundingClientRect().width - el.scrollLeft);
  };
  const later = () => requestAnimationFrame(remeasure);

  const lineHeight = Math.round(fontSize * 1.3);
  const font = {
    fontFamily: "'IBM Plex Sans', system-ui, sans-serif",
    fontSize: big ? fontSize : 11,
    fontWeight: big ? 600 : 500,
    letterSpacing: big ? "0.02em" : undefined,
    lineHeight: `${big ? lineHeight : 16}px`,
    color: big ? (dark ? "#fff" : "#111") : dark ? "#4a4a4a" : "#d4d4d4",
  };

  return (
    <div className="tdl-title-field">
      <input
        ref={input}
        className={`tdl-title-input${big ? " is-big" : ""}`}
        placeholder="Untitled"
        aria-label="Title"
        value={value}
        style={font}
        onChange={(e) => {
          props.onChange(e.target.value);
          later();
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            props.onEnter();
          }
        }}
        onKeyUp={remeasure}
        onSelect={remeasure}
        onClick={remeasure}
        onFocus={() => {
          props.onFocus();
          later();
        }}
        onBlur={props.onBlur}
      />
      <span ref={measure} className="tdl-title-measure" style={{ ...font, fontSize, fontWeight: 600, letterSpacing: "0.02em" }} aria-hidden="true" />
      {big && (
        <span
          className="tdl-title-caret"
          aria-hidden="true"
          style={{
            left: caretX - 1,
            top: Math.round(fontSize * 0.02),
            width: Math.max(5, Math.round(fontSize * 0.2)),
            height: Math.round(fontSize * 1.28),
          }}
        />
      )}
    </div>
  );
});
