import "./CaptureApp.css";

/** Root of the Quick Capture panel. */
export default function CaptureApp() {
  return (
    <main className="tdl-capture" data-testid="capture-root">
      <textarea className="tdl-capture-text" placeholder="Capture a thought…" autoFocus />
    </main>
  );
}
