import "./Auth.css";

/** The plain wait shown while the session is read. */
export function LoadingScreen() {
  return <div className="tdl-auth-loading">Loading…</div>;
}
