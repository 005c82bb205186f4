// The card's Conflict badge and, when a resolver is given, its menu of three choices.

import { useEffect, useRef, useState } from "react";
import type { ConflictChoice } from "../../lib/conflicts";
import type { ConflictKind } from "../../lib/vaultRecords";
import { CONFLICT_WORDS } from "../Conflict/conflictText";

export interface ConflictMenuProps {
  onResolve?: (choice: ConflictChoice) => Promise<unknown> | void;
  hasConflict: boolean;
  /** Where the other version comes from; the cloud unless told. */
  kind?: ConflictKind | null;
}

export function ConflictMenu({ onResolve, hasConflict, kind }: ConflictMenuProps) {
  const words = CONFLICT_WORDS[kind ?? "device"];
  const [open, setOpen] = useState(false);
  const [running, setRunning] = useState<ConflictChoice | null>(null);
  const root = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!hasConflict) setOpen(false);
  }, [hasConflict]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    // Capturing on the window puts this Escape ahead of the list's and the page's.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  async function choose(choice: ConflictChoice) {
    if (running || !onResolve) return;
    setRunning(choice);
    try {
      await onResolve(choice);
    } catch {
      // the resolver reports its own failure
    } finally {
      setRunning(null);
      setOpen(false);
    }
  }

  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <span className="tdl-card-conflict" ref={root} data-card-control="" onClick={stop} onPointerDown={stop} onKeyDown={stop}>
      <button
        type="button"
        className="tdl-card-badge is-conflict"
        title={`${words.badgeHint} — ${onResolve ? "click to resolve" : "open the note to resolve"}`}
        onClick={() => onResolve && setOpen((o) => !o)}
      >
        Conflict
      </button>
      {open && (
        <div className="tdl-conflict-menu" role="menu" aria-label="Resolve conflict">
          <p>{words.menuPrompt}</p>
          {words.menuChoices.map(({ choice, label }) => (
            <button
              key={choice}
              type="button"
              role="menuitem"
              disabled={running !== null}
              className={[
                choice === "theirs" ? "is-cloud" : "",
                running && running !== choice ? "is-dimmed" : "",
                running ? "is-busy" : "",
              ].join(" ").trim() || undefined}
              onClick={() => void choose(choice)}
            >
              {running === choice ? "Resolving…" : label}
            </button>
          ))}
        </div>
      )}
    </span>
  );
}
