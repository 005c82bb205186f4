// The centred card shared by the passphrase and recovery screens, and the
// reset confirmation both of them offer.

import { useState, type ReactNode } from "react";
import "./Keys.css";

function LockIcon() {
  return (
    <svg className="tdl-keys-icon" viewBox="0 0 24 24" width="28" height="28" aria-hidden="true">
      <path
        fill="currentColor"
        d="M6 8V7a6 6 0 1 1 12 0v1h2a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1h2Zm13 2H5v10h14V10Zm-8 5.73A2 2 0 1 1 13 15.73V18h-2v-2.27ZM8 8h8V7a4 4 0 1 0-8 0v1Z"
      />
    </svg>
  );
}

export function KeyCard({ heading, text, children }: { heading: string; text: string; children: ReactNode }) {
  return (
    <div className="tdl-keys-screen">
      <section className="tdl-keys-card" aria-labelledby="tdl-keys-heading">
        <LockIcon />
        <h1 id="tdl-keys-heading">{heading}</h1>
        <p className="tdl-keys-text">{text}</p>
        {children}
      </section>
    </div>
  );
}

/** A link that opens into a warning with "Reset & start fresh" and "Cancel". */
export function ResetOffer({ link, warning, onReset }: { link: string; warning: string; onReset: () => unknown }) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  if (!open) {
    return (
      <button type="button" className="tdl-keys-link" onClick={() => setOpen(true)}>
        {link}
      </button>
    );
  }
  const reset = async () => {
    setBusy(true);
    try {
      await onReset();
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="tdl-keys-reset">
      <p>{warning}</p>
      <button type="button" className="tdl-keys-danger" disabled={busy} onClick={reset}>
        Reset &amp; start fresh
      </button>
      <button type="button" className="tdl-keys-link" disabled={busy} onClick={() => setOpen(false)}>
        Cancel
      </button>
    </div>
  );
}
