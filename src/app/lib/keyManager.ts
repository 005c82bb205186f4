// The key manager: fetches the user's key record, creates one for a new
// account, and unlocks the data key, automatically with the user id or once
// with an older passphrase. Pure state machine; the React hook wraps it.

import {
  cacheDEK,
  clearCachedDEK,
  createKeyMaterial,
  loadCachedDEK,
  rewrapDEK,
  unlockDEK,
  type KeyRecord,
} from "./crypto";
import type { KeysApi } from "./notesApi";
import { sessionStore, type KeyValueStorage } from "./webStorage";

export type CryptoStatus = "loading" | "locked" | "unlocked" | "error";

export interface NoteCrypto {
  status: CryptoStatus;
  dek: CryptoKey | null;
  record: KeyRecord | null;
}

export interface KeyManager {
  getState(): NoteCrypto;
  subscribe(listener: (state: NoteCrypto) => void): () => void;
  start(): Promise<void>;
  unlock(passphrase: string): Promise<boolean>;
  reset(): Promise<void>;
  /** Stops all further state changes (the user or the keys client changed). */
  dispose(): void;
}

export interface KeyManagerOptions {
  keysApi: KeysApi;
  /** The signed-in user's id: the secret of every record made here and the cache key. */
  userKey: string;
  /** Where the data key is cached; the window's session storage by default. */
  storage?: KeyValueStorage | null;
}

export function createKeyManager({ keysApi, userKey, storage = sessionStore() }: KeyManagerOptions): KeyManager {
  let state: NoteCrypto = { status: "loading", dek: null, record: null };
  let disposed = false;
  const listeners = new Set<(state: NoteCrypto) => void>();

  function set(next: Partial<NoteCrypto>): void {
    if (disposed) return;
    state = { ...state, ...next };
    listeners.forEach((l) => l(state));
  }

  async function unlocked(dek: CryptoKey, record: KeyRecord | null): Promise<void> {
    await cacheDEK(userKey, dek, storage);
    set({ status: "unlocked", dek, record });
  }

  async function freshKey(): Promise<void> {
    const { dek, record } = await createKeyMaterial(userKey);
    await keysApi.put(record);
    await unlocked(dek, record);
  }

  return {
    getState: () => state,

    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    async start() {
      set({ status: "loading", dek: null, record: null });
      let record: KeyRecord | null;
      try {
        record = await keysApi.get();
      } catch (error) {
        // Anything but a genuine "no key yet": creating a key now would
        // overwrite the stored record and orphan every note encrypted under it.
        console.error("Could not load encryption keys — not overwriting existing keys.", error);
        set({ status: "error" });
        return;
      }
      if (disposed) return;
      if (!record) {
        try {
          await freshKey();
        } catch (error) {
          console.error(error);
          set({ status: "error" });
        }
        return;
      }
      const cached = await loadCachedDEK(userKey, storage);
      if (cached) {
        set({ status: "unlocked", dek: cached, record });
        return;
      }
      const dek = await unlockDEK(userKey, record);
      if (dek) await unlocked(dek, record);
      else set({ status: "locked", record });
    },

    async unlock(passphrase) {
      const record = state.record;
      if (!record) return false;
      const dek = await unlockDEK(passphrase, record);
      if (!dek) return false;
      await unlocked(dek, record);
      try {
        const rewrapped = await rewrapDEK(dek, userKey);
        await keysApi.put(rewrapped);
        set({ record: rewrapped });
      } catch (error) {
        console.error("Passphrase unlock succeeded but re-wrap under account key failed; will retry next unlock.", error);
      }
      return true;
    },

    async reset() {
      clearCachedDEK(userKey, storage);
      try {
        await freshKey();
      } catch (error) {
        console.error("Reset failed to create a fresh key.", error);
        set({ status: "error" });
      }
    },

    dispose() {
      disposed = true;
      listeners.clear();
    },
  };
}
