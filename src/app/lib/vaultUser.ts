// The remembered vault user: the scope that windows without their own sign-in
// (Quick Capture, the streak tracker, "open with") write into.

import { storageGet, storageRemove, storageSet } from "./browserStorage";
import { ANON_VAULT_ID, DEVICE_VAULT_ID } from "./notesVault";

const VAULT_USER_KEY = "tdl:vault-user-id";

/** Stores a real user id; an empty id or "anon" keeps the last one. */
export function setVaultUserId(id: string): void {
  const trimmed = id.trim();
  if (!trimmed || trimmed === ANON_VAULT_ID) return;
  storageSet(VAULT_USER_KEY, trimmed);
}

/** The remembered user id, or "device" when none is stored. */
export function getVaultUserId(): string {
  return storageGet(VAULT_USER_KEY)?.trim() || DEVICE_VAULT_ID;
}

export function clearVaultUserId(): void {
  storageRemove(VAULT_USER_KEY);
}
