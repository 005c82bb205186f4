import { useEffect, useState } from "react";
import { IS_DESKTOP } from "../../../config";
import {
  dismissDefaultAppNudge,
  isDefaultAppNudgeDismissed,
  isDefaultMarkdownHandler,
  setDefaultMarkdownHandler,
} from "../../lib/desktopIntegrationDefaultApp";
import { currentPlatformWords } from "../Chrome/platformWords";
import "./Desktop.css";

/** The one-time offer, at the top of the notes, to open markdown files in Tindral by default. */
export function DefaultAppBanner() {
  const [visible, setVisible] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!IS_DESKTOP || isDefaultAppNudgeDismissed()) return;
    let live = true;
    // Shown only once the answer is "no", so it never flashes for users who are set.
    void isDefaultMarkdownHandler().then((isDefault) => {
      if (live && !isDefault) setVisible(true);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!visible) return null;

  const dismiss = () => {
    dismissDefaultAppNudge();
    setVisible(false);
  };
  const setDefault = async () => {
    setBusy(true);
    const done = await setDefaultMarkdownHandler();
    setBusy(false);
    if (done) dismiss();
  };

  return (
    <div className="tdl-default-app-banner" role="region" aria-label="Default Markdown app">
      <i className="ri-file-text-line tdl-default-app-icon" aria-hidden="true" />
      <p className="tdl-default-app-text">
        Open <code>.md</code> files in Tindral by default?
        <span className="tdl-default-app-dim"> Double-clicking Markdown in {currentPlatformWords().fileManager} will open it here.</span>
      </p>
      <button
        type="button"
        className="tdl-default-app-set"
        style={{ opacity: busy ? 0.7 : 1 }}
        disabled={busy}
        onClick={() => void setDefault()}
      >
        {busy ? "Setting…" : "Set as default"}
      </button>
      <button type="button" className="tdl-default-app-close" aria-label="Dismiss" title="Not now" onClick={dismiss}>
        <i className="ri-close-line" aria-hidden="true" />
      </button>
    </div>
  );
}
