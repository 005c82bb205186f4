import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { hostWindow } from "../desktop/shell";
import { notesSync } from "./lib/notesSync";
import { commandKeyLabel, createCaptureSaver, isMacUserAgent } from "./lib/quickCapture";
import { emitVaultNotesChanged } from "./lib/vaultEvents";
import { getVaultUserId } from "./lib/vaultUser";
import "./CaptureApp.css";

const BLUR_GRACE_MS = 250;

function hidePanel(): Promise<unknown> {
  return hostWindow.hide().catch(() => undefined);
}

/** Root of the Quick Capture panel: jot a note, save it into the vault, hide. */
export default function CaptureApp() {
  const [text, setText] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const userAgent = typeof navigator === "undefined" ? "" : navigator.userAgent;
  const solid = !isMacUserAgent(userAgent);

  const save = useMemo(
    () =>
      createCaptureSaver({
        scope: getVaultUserId,
        create: (scope, note) => notesSync.vaultCreateNote(scope, note),
        announce: emitVaultNotesChanged,
        hide: hidePanel,
      }),
    [],
  );

  // Focused at once, not on the next frame: a busy page may paint its first frame well after
  // the panel shows, and keys typed before then would land on the page body and be lost.
  const focusField = useCallback(() => field.current?.focus(), []);

  const submit = useCallback(async () => {
    setSaving(true);
    setError(null);
    const outcome = await save(field.current?.value ?? "");
    if (outcome.kind === "saved") setText("");
    if (outcome.kind === "failed") setError(outcome.message);
    if (outcome.kind !== "busy") setSaving(false);
  }, [save]);

  useEffect(() => {
    focusField();
    // Losing focus hides the panel and keeps the draft for the next time. The
    // shortcut's own key grab takes the focus away for a moment as the panel
    // shows, so a loss counts only when the focus has not come back shortly.
    // The loss that comes with hiding often arrives after the page is already
    // hidden; a hide scheduled then would run late, right after the next show.
    // So a loss counts only on a visible page, and any change of visibility
    // drops a pending hide.
    let pendingHide: ReturnType<typeof setTimeout> | undefined;
    const stop = hostWindow.onFocusChanged((focused) => {
      clearTimeout(pendingHide);
      if (focused) focusField();
      else if (!document.hidden) pendingHide = setTimeout(() => void hidePanel(), BLUR_GRACE_MS);
    });
    const onVisibility = () => clearTimeout(pendingHide);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearTimeout(pendingHide);
      document.removeEventListener("visibilitychange", onVisibility);
      stop();
    };
  }, [focusField]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        setText("");
        setError(null);
        void hidePanel();
      } else if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
        e.preventDefault();
        void submit();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [submit]);

  const commandKey = commandKeyLabel(userAgent);
  return (
    <main className={solid ? "tdl-capture tdl-capture-solid" : "tdl-capture"} data-testid="capture-root">
      <div className="tdl-capture-sheen" aria-hidden="true" />
      <div className="tdl-capture-label">Quick note</div>
      <textarea
        ref={field}
        className="tdl-capture-text"
        aria-label="Quick note"
        placeholder="What's on your mind?"
        spellCheck={false}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setError(null);
        }}
      />
      {error && <div className="tdl-capture-error">{error}</div>}
      <div className="tdl-capture-bar">
        <div className="tdl-capture-hints">
          <span className="tdl-capture-hint">
            <kbd className="tdl-capture-key">esc</kbd> dismiss
          </span>
          <span className="tdl-capture-hint">
            <kbd className="tdl-capture-key">{commandKey}</kbd>
            <kbd className="tdl-capture-key">↵</kbd> save
          </span>
        </div>
        <button
          type="button"
          className="tdl-capture-save"
          disabled={saving || !text.trim()}
          onClick={() => void submit()}
        >
          {saving ? "Saving…" : "Save"}
        </button>
      </div>
    </main>
  );
}
