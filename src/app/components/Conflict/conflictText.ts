// The words and small formatting rules of the conflict card.

import type { ConflictChoice } from "../../lib/conflicts";

import type { ConflictKind } from "../../lib/vaultRecords";

export const CONFLICT_TEXT =
  "Your local copy is still open below. Choose which version to keep — we never merge prose silently.";

/** What the card and the note card's menu say, by where the other version comes from. */
export interface ConflictWords {
  heading: string;
  /** The other version's panel label, before its time. */
  theirs: string;
  choices: ReadonlyArray<{ choice: ConflictChoice; label: string; hint: string }>;
  badgeHint: string;
  menuPrompt: string;
  menuChoices: ReadonlyArray<{ choice: ConflictChoice; label: string }>;
}

export const CONFLICT_WORDS: Readonly<Record<ConflictKind, ConflictWords>> = {
  device: {
    heading: "This note changed on another device",
    theirs: "Cloud",
    choices: [
      { choice: "mine", label: "Keep mine", hint: "Push your local version to the cloud" },
      { choice: "theirs", label: "Keep cloud", hint: "Replace your local copy with the cloud version" },
      { choice: "both", label: "Keep both", hint: "Keep yours and save the cloud version as a new note" },
    ],
    badgeHint: "Local and cloud both changed",
    menuPrompt: "Local and cloud both changed. Keep which one?",
    menuChoices: [
      { choice: "mine", label: "Keep mine (local)" },
      { choice: "theirs", label: "Keep cloud copy" },
      { choice: "both", label: "Keep both" },
    ],
  },
  editor: {
    heading: "This note changed in another editor",
    theirs: "File",
    choices: [
      { choice: "mine", label: "Keep mine", hint: "Write your version back to the file" },
      { choice: "theirs", label: "Keep file", hint: "Replace your local copy with the file's version" },
      { choice: "both", label: "Keep both", hint: "Keep yours and save the file's version as a new note" },
    ],
    badgeHint: "This app and another editor both changed the note",
    menuPrompt: "This app and another editor both changed the note. Keep which one?",
    menuChoices: [
      { choice: "mine", label: "Keep mine (this app)" },
      { choice: "theirs", label: "Keep file's version" },
      { choice: "both", label: "Keep both" },
    ],
  },
};

const PREVIEW_MAX = 160;

/** White space collapsed, at most 160 characters then "…", "(empty)" when nothing is left. */
export function conflictPreview(text: string): string {
  const flat = (text ?? "").replace(/\s+/g, " ").trim();
  if (!flat) return "(empty)";
  return flat.length > PREVIEW_MAX ? `${flat.slice(0, PREVIEW_MAX)}…` : flat;
}

/** Short month, day, hour and two-digit minute in the user's locale; the raw text when it is no date. */
export function conflictTime(stamp: string, locale?: string): string {
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return stamp;
  try {
    return new Intl.DateTimeFormat(locale, {
      month: "short",
      day: "numeric",
      hour: "numeric",
      minute: "2-digit",
    }).format(date);
  } catch {
    return stamp;
  }
}
