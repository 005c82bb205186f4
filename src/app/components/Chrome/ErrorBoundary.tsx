import { Component, type ErrorInfo, type ReactNode } from "react";
import "./Chrome.css";

interface State {
  failed: boolean;
}

/** Replaces a screen that failed while drawing with a calm notice and a reload button. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Render crash:", error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="tdl-crash" role="alert">
        <div className="tdl-crash-body">
          <h2 className="tdl-crash-title">Something went wrong</h2>
          <p className="tdl-crash-text">
            Your notes are safe — this is a display error, not data loss. Reloading usually fixes it.
          </p>
          <button type="button" className="tdl-crash-reload" onClick={() => window.location.reload()}>
            Reload
          </button>
        </div>
      </div>
    );
  }
}
