// Shown when the key record was wrapped under a passphrase the user chose in
// an earlier version: one unlock, after which the key is linked to the account.

import { useState, type FormEvent } from "react";
import { KeyCard, ResetOffer } from "./KeyCard";

export interface PassphraseScreenProps {
  onUnlock(passphrase: string): Promise<boolean>;
  onReset(): unknown;
}

export function PassphraseScreen({ onUnlock, onReset }: PassphraseScreenProps) {
  const [passphrase, setPassphrase] = useState("");
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!passphrase || running) return;
    setRunning(true);
    setFailed(false);
    let ok = false;
    try {
      ok = await onUnlock(passphrase);
    } catch {
      ok = false;
    }
    // On success the status changes and this screen goes away.
    if (!ok) setFailed(true);
    setRunning(false);
  };

  return (
    <KeyCard
      heading="Unlock your notes"
      text="These notes were encrypted with a passphrase you set earlier. Enter it once to unlock — we'll then link them to your account so you won't be asked again."
    >
      <form className="tdl-keys-form" onSubmit={submit}>
        <input
          type="password"
          className="tdl-keys-input"
          placeholder="Your passphrase"
          aria-label="Passphrase"
          autoFocus
          value={passphrase}
          onChange={(e) => {
            setPassphrase(e.target.value);
            setFailed(false);
          }}
        />
        {failed && (
          <p className="tdl-keys-error" role="alert">
            That passphrase didn't work. Please try again.
          </p>
        )}
        <button type="submit" className="tdl-keys-primary" disabled={!passphrase || running}>
          {running && <span className="tdl-keys-spinner" aria-hidden="true" />}
          Unlock
        </button>
      </form>
      <ResetOffer
        link="Forgot your passphrase?"
        warning="Forgot it? Resetting permanently deletes these encrypted notes."
        onReset={onReset}
      />
    </KeyCard>
  );
}
