// Shown when the key record could not be loaded or created.

import { KeyCard, ResetOffer } from "./KeyCard";

export interface RecoveryScreenProps {
  onReset(): unknown;
  /** "Try again"; reloads the window unless given. */
  onRetry?(): void;
}

export function RecoveryScreen({ onReset, onRetry = () => window.location.reload() }: RecoveryScreenProps) {
  return (
    <KeyCard
      heading="Couldn't open your notes"
      text="Your notes decrypt automatically from your account — no passphrase needed. This usually means a temporary connection hiccup, so try again first. If it keeps happening, these notes may have been encrypted under a previous account or device and can't be recovered here."
    >
      <button type="button" className="tdl-keys-primary" onClick={() => onRetry()}>
        Try again
      </button>
      <ResetOffer
        link="Still stuck? Reset encryption"
        warning="This permanently deletes any notes that can't be decrypted."
        onReset={onReset}
      />
    </KeyCard>
  );
}
