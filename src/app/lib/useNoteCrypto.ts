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

export function useNoteCrypto(keysApi: KeysApi, userKey: string): NoteCryptoHandle {
  const [manager, setManager] = useState<KeyManager | null>(null);
  const [state, setState] = useState({ status: "loading" as CryptoStatus, dek: null as CryptoKey | null });

  useEffect(() => {
    setState({ status: "loading", dek: null });
    setManager(null);
    // No key work before the user is known: a record made now would be
    // wrapped under the placeholder instead of the user id.
    if (!userKey || userKey === ANON) return;
    const m = createKeyManager({ keysApi, userKey });
    const unsubscribe = m.subscribe(({ status, dek }) => setState({ status, dek }));
    setManager(m);
    void m.start();
    return () => {
      unsubscribe();
      m.dispose();
    };
  }, [keysApi, userKey]);

  const unlock = useCallback((passphrase: string) => manager?.unlock(passphrase) ?? Promise.resolve(false), [manager]);
  const reset = useCallback(() => manager?.reset() ?? Promise.resolve(), [manager]);

  return { ...state, unlock, reset };
}
