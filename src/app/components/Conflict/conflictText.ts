// The words and small formatting rules of the conflict card.

import type { ConflictChoice } from "../../lib/conflicts";

export const CONFLICT_HEADING = "This note changed on another device";
/** The heading when the other version is another editor's save in the notes folder. */
export const FOLDER_CONFLICT_HEADING = "This note changed in another editor";
export const CONFLICT_TEXT =
  "Your local copy is still open below. Choose which version to keep — we never merge prose silently.";

export const CONFLICT_CHOICES: ReadonlyArray<{ choice: ConflictChoice; label: string; hint: string }> = [
  { choice: "mine", label: "Keep mine", hint: "Push your local version to the cloud" },
  { choice: "theirs", label: "Keep cloud", hint: "Replace your local copy with the cloud version" },
  { choice: "both", label: "Keep both", hint: "Keep yours and save the cloud version as a new note" },
];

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
