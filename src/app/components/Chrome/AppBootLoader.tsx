import "./Chrome.css";

/** The sliding-thumb loader; the full variant matches the page's splash. */
export function AppBootLoader({ variant = "full" }: { variant?: "full" | "compact" }) {
  const track = (
    <div className="tdl-boot-track">
      <div className="tdl-boot-thumb" />
    </div>
  );
  return (
    <div className={`tdl-boot tdl-boot-${variant}`} role="status" aria-live="polite" aria-label="Loading">
      {variant === "full" && <div className="tdl-boot-wordmark">Tindral</div>}
      {track}
    </div>
  );
}
