import { useEffect, useRef, useState } from "react";
import { IS_DESKTOP } from "../../../config";
import { opensCheatSheet, shortcutSections } from "./shortcuts";
import "./Chrome.css";

/** The keyboard cheat sheet, opened with "?". */
export function ShortcutsOverlay() {
  const [open, setOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!opensCheatSheet(e, e.target as HTMLElement | null)) return;
      e.preventDefault();
      setOpen(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    if (!open) return;
    panel.current?.focus();
    // Capturing on the window runs before every other key listener of the page,
    // so Escape closes only the sheet and not the screen beneath it.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      setOpen(false);
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [open]);

  if (!open) return null;
  const sections = shortcutSections(typeof navigator === "undefined" ? "" : navigator.platform, IS_DESKTOP);
  return (
    <div className="tdl-cheats-backdrop" onClick={(e) => e.target === e.currentTarget && setOpen(false)}>
      <div className="tdl-cheats" role="dialog" aria-label="Keyboard shortcuts" tabIndex={-1} ref={panel}>
        <div className="tdl-cheats-head">
          <h2 className="tdl-cheats-title">Keyboard shortcuts</h2>
          <span className="tdl-cheats-hint">esc to close</span>
        </div>
        <div className="tdl-cheats-grid">
          {sections.map((section) => (
            <section key={section.title}>
              <h3 className="tdl-cheats-section">{section.title}</h3>
              {section.rows.map((row) => (
                <div className="tdl-cheats-row" key={row.action}>
                  <span>{row.action}</span>
                  <kbd className="tdl-cheats-keys">{row.keys}</kbd>
                </div>
              ))}
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
