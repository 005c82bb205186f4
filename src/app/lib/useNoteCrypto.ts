// The workspace's view of the key manager: one manager per keys client and
// user, restarted at "loading" whenever either changes.

import { useCallback, useEffect, useState } from "react";
import { createKeyManager, type CryptoStatus, type KeyManager } from "./keyManager";
import type { KeysApi } from "./notesApi";

export interface NoteCryptoHandle {
  status: CryptoStatus;
  dek: CryptoKey | null;
  unlock(passphrase: string): Promise<boolean>;
  reset(): Promise<void>;
}

/** Placeholder scope while the signed-in user is not known yet. */
const ANON = "anon";

interface Current {
  keysApi: KeysApi;
  userKey: string;
  manager: KeyManager;
  status: CryptoStatus;
  dek: CryptoKey | null;
}

export function useNoteCrypto(keysApi: KeysApi, userKey: string): NoteCryptoHandle {
  const [current, setCurrent] = useState<Current | null>(null);

  useEffect(() => {
    // No key work before the user is known: a record made now would be
    // wrapped under the placeholder instead of the user id.
    if (!userKey || userKey === ANON) return;
    const manager = createKeyManager({ keysApi, userKey });
    const unsubscribe = manager.subscribe(({ status, dek }) => setCurrent({ keysApi, userKey, manager, status, dek }));
    void manager.start();
    return () => {
      unsubscribe();
      manager.dispose();
    };
  }, [keysApi, userKey]);

  // Until the manager of these inputs reports, nothing of the previous user's key shows.
  const mine = current && current.keysApi === keysApi && current.userKey === userKey ? current : null;
  const manager = mine?.manager ?? null;
  const unlock = useCallback((passphrase: string) => manager?.unlock(passphrase) ?? Promise.resolve(false), [manager]);
  const reset = useCallback(() => manager?.reset() ?? Promise.resolve(), [manager]);

  return { status: mine?.status ?? "loading", dek: mine?.dek ?? null, unlock, reset };
}
