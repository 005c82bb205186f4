// Tells every window that the vault changed, so they repaint from it and sync.

import { emitHostEvent } from "../../desktop/shell";

export const VAULT_NOTES_CHANGED = "tindral://vault-notes-changed";

/**
 * Dispatches the window event here at once and sends the host event to every
 * window; without a host the host event is skipped. Never rejects.
 */
export async function emitVaultNotesChanged(): Promise<void> {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(VAULT_NOTES_CHANGED));
  try {
    await emitHostEvent(VAULT_NOTES_CHANGED);
  } catch (err) {
    console.warn("notes vault: change event not sent to the other windows", err);
  }
}
