// What the Quick Capture panel does with its text, without React: the note a
// text becomes, the one-save-at-a-time rule and the platform's key labels.

import type { NewVaultNote } from "./notesSync";

export const CAPTURE_TITLE_MAX = 80;

/** The note a captured text becomes, or null when the text is blank. */
export function captureNoteFields(text: string): NewVaultNote | null {
  const content = text.trim();
  if (!content) return null;
  const firstLine = content.split(/\r?\n/, 1)[0].trim();
  return {
    // Counted in code points, so an emoji is never cut in half.
    title: Array.from(firstLine).slice(0, CAPTURE_TITLE_MAX).join(""),
    content,
    category: "uncategorized",
    author: "Me",
  };
}

export interface CaptureDeps {
  /** The vault scope to write into (the remembered user, or "device"). */
  scope(): string;
  create(scope: string, note: NewVaultNote): Promise<unknown>;
  /** Tells every window that the vault changed. */
  announce(): Promise<void>;
  hide(): Promise<unknown>;
}

export type SaveOutcome =
  | { kind: "empty" }
  | { kind: "busy" }
  | { kind: "saved" }
  | { kind: "failed"; message: string };

/**
 * A save function that ignores calls while one is writing. Blank text only
 * hides the panel; a failed write keeps it open with the message.
 */
export function createCaptureSaver(deps: CaptureDeps): (text: string) => Promise<SaveOutcome> {
  let saving = false;
  return async (text) => {
    const note = captureNoteFields(text);
    if (!note) {
      await deps.hide().catch(() => undefined);
      return { kind: "empty" };
    }
    if (saving) return { kind: "busy" };
    saving = true;
    try {
      await deps.create(deps.scope(), note);
      await deps.announce();
      await deps.hide().catch(() => undefined);
      return { kind: "saved" };
    } catch (err) {
      console.error("Quick capture save failed", err);
      const message = err instanceof Error && err.message ? err.message : "Couldn't save note";
      return { kind: "failed", message };
    } finally {
      saving = false;
    }
  };
}

/** Whether the webview runs on a Mac, judged by its user-agent text. */
export function isMacUserAgent(userAgent: string): boolean {
  return userAgent.includes("Mac");
}

/** The label of the command key in hints: "⌘" on a Mac, "Ctrl" elsewhere. */
export function commandKeyLabel(userAgent: string): string {
  return isMacUserAgent(userAgent) ? "⌘" : "Ctrl";
}
