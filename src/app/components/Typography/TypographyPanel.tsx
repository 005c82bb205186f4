// The typography panel: font, size, line spacing and kerning of the writing,
// changed by pointer or by keys (rows up and down, values left and right).
// The editor behind it shows every change at once.
import { useEffect, useRef, useState } from "react";
import {
  FONT_LABEL,
  FONT_ORDER,
  FONT_STACK,
  steppedField,
  steppedFont,
  type Typography,
  type TypographyChange,
} from "../../lib/typography";
import "./TypographyPanel.css";

type Row = "font" | "fontSize" | "lineHeight" | "letterSpacing";
const ROWS: readonly Row[] = ["font", "fontSize", "lineHeight", "letterSpacing"];

export interface TypographyPanelProps {
  open: boolean;
  typography: Typography;
  onChange: (change: TypographyChange) => void;
  onClose: () => void;
  dark?: boolean;
}

/** The change that moves `row` one step in `direction`, computed from the newest settings. */
function stepChange(row: Row, direction: 1 | -1): TypographyChange {
  if (row === "font") return (t) => ({ font: steppedFont(t.font, direction) });
  return (t) => ({ [row]: steppedField(row, t[row], direction) });
}

const STEPPERS: { row: Exclude<Row, "font">; label: string; show: (t: Typography) => string }[] = [
  { row: "fontSize", label: "Font size", show: (t) => `${t.fontSize}px` },
  { row: "lineHeight", label: "Line spacing", show: (t) => t.lineHeight.toFixed(2) },
  { row: "letterSpacing", label: "Kerning", show: (t) => `${t.letterSpacing.toFixed(2)}em` },
];

export function TypographyPanel({ open, typography, onChange, onClose, dark = false }: TypographyPanelProps) {
  const [active, setActive] = useState<Row>("font");
  const activeRef = useRef(active);
  activeRef.current = active;
  const host = useRef({ onChange, onClose });
  host.current = { onChange, onClose };

  useEffect(() => {
    if (open) setActive("font");
  }, [open]);

  // Caught on the whole window before anything else, and not passed on.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      const row = activeRef.current;
      const move = (by: number) => setActive(ROWS[(ROWS.indexOf(row) + by + ROWS.length) % ROWS.length]);
      let handled = true;
      if (event.key === "Escape") host.current.onClose();
      else if (event.key === "ArrowDown" || (event.key === "Tab" && !event.shiftKey)) move(1);
      else if (event.key === "ArrowUp" || (event.key === "Tab" && event.shiftKey)) move(-1);
      else if (event.key === "ArrowRight") host.current.onChange(stepChange(row, 1));
      else if (event.key === "ArrowLeft") host.current.onChange(stepChange(row, -1));
      else if (event.key === "Enter" && row === "font") host.current.onChange(stepChange("font", 1));
      else handled = false;
      if (!handled) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [open]);

  if (!open) return null;
  const rowProps = (row: Row) => ({
    className: `tdl-typo-row${active === row ? " is-active" : ""}`,
    "data-row": row,
    onPointerEnter: () => setActive(row),
  });

  return (
    <div className={`tdl-typo-panel${dark ? " is-dark" : ""}`} role="dialog" aria-label="Typography">
      <div className="tdl-typo-header">
        <span>Typography</span>
        <button type="button" className="tdl-typo-close" aria-label="Close" tabIndex={-1} onClick={onClose}>
          ×
        </button>
      </div>
      <div {...rowProps("font")}>
        <div className="tdl-typo-fonts">
          {FONT_ORDER.map((font) => (
            <button
              key={font}
              type="button"
              tabIndex={-1}
              className={`tdl-typo-font${typography.font === font ? " is-current" : ""}`}
              aria-pressed={typography.font === font}
              onClick={() => onChange({ font })}
            >
              <span className="tdl-typo-ag" style={{ fontFamily: FONT_STACK[font] }}>
                Ag
              </span>
              <span className="tdl-typo-font-label">{FONT_LABEL[font]}</span>
            </button>
          ))}
        </div>
      </div>
      {STEPPERS.map(({ row, label, show }) => (
        <div key={row} {...rowProps(row)}>
          <span className="tdl-typo-label">{label}</span>
          <span className="tdl-typo-stepper">
            <button type="button" tabIndex={-1} aria-label={`Decrease ${label}`} onClick={() => onChange(stepChange(row, -1))}>
              −
            </button>
            <span className="tdl-typo-value" data-value={row}>
              {show(typography)}
            </span>
            <button type="button" tabIndex={-1} aria-label={`Increase ${label}`} onClick={() => onChange(stepChange(row, 1))}>
              +
            </button>
          </span>
        </div>
      ))}
      <div className="tdl-typo-hint">↑↓ select · ←→ adjust · esc done</div>
    </div>
  );
}
