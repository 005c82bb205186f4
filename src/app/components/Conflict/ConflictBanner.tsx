// The card above a note in conflict: both versions side by side and the three choices.

import { useState } from "react";
import type { ConflictServerSnapshot } from "../../lib/note";
import type { ConflictChoice } from "../../lib/conflicts";
import { conflictKind } from "../../lib/vaultRecords";
import { CONFLICT_TEXT, CONFLICT_WORDS, conflictPreview, conflictTime } from "./conflictText";
import "./Conflict.css";

export interface ConflictBannerProps {
  /** The note as currently edited. */
  note: { title: string; content: string; updatedAt: string };
  server: ConflictServerSnapshot;
  onResolve: (choice: ConflictChoice) => Promise<unknown> | void;
  busy?: boolean;
  locale?: string;
}

function Version({ label, title, content }: { label: string; title: string; content: string }) {
  return (
    <div className="tdl-conflict-version">
      <div className="tdl-conflict-label">{label}</div>
      <div className="tdl-conflict-title">{title.trim() || "Untitled"}</div>
      <p className="tdl-conflict-preview">{conflictPreview(content)}</p>
    </div>
  );
}

function BranchIcon() {
  return (
    <svg className="tdl-conflict-icon" viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
      <path
        fill="currentColor"
        d="M7 5a2 2 0 1 0 0 4 2 2 0 0 0 0-4Zm-4 2a4 4 0 0 1 5 3.87V13a4 4 0 0 1 4-1h2a2 2 0 0 0 2-2v-.13a4 4 0 1 1 2 0V10a4 4 0 0 1-4 4h-2a2 2 0 0 0-2 2v.13a4 4 0 1 1-2 0V10.87A4 4 0 0 1 3 7Zm14-2a2 2 0 1 0 0 4 2 2 0 0 0 0-4ZM9 17a2 2 0 1 0-4 0 2 2 0 0 0 4 0Z"
      />
    </svg>
  );
}

export function ConflictBanner({ note, server, onResolve, busy = false, locale }: ConflictBannerProps) {
  const [running, setRunning] = useState<ConflictChoice | null>(null);
  const waiting = busy || running !== null;
  const words = CONFLICT_WORDS[conflictKind(server) ?? "device"];

  async function choose(choice: ConflictChoice) {
    if (waiting) return;
    setRunning(choice);
    try {
      await onResolve(choice);
    } finally {
      setRunning(null);
    }
  }

  return (
    <section className="tdl-conflict" role="alert" aria-busy={waiting}>
      <div className="tdl-conflict-head">
        <BranchIcon />
        <div>
          <h2 className="tdl-conflict-heading">{words.heading}</h2>
          <p className="tdl-conflict-text">{CONFLICT_TEXT}</p>
        </div>
      </div>
      <div className="tdl-conflict-versions">
        <Version label={`Yours · ${conflictTime(note.updatedAt, locale)}`} title={note.title} content={note.content} />
        <Version
          label={`${words.theirs} · ${conflictTime(server.updatedAt, locale)}`}
          title={server.title}
          content={server.content}
        />
      </div>
      <div className="tdl-conflict-actions">
        {words.choices.map(({ choice, label, hint }) => (
          <button
            key={choice}
            type="button"
            title={hint}
            disabled={waiting}
            className={[
              "tdl-conflict-button",
              choice === "mine" ? "tdl-conflict-primary" : "",
              waiting && running !== choice ? "tdl-conflict-dimmed" : "",
            ].join(" ").trim()}
            onClick={() => void choose(choice)}
          >
            {running === choice ? "Working…" : label}
          </button>
        ))}
      </div>
    </section>
  );
}
