// A page that hosts the Action Puck alone for the browser tests: a right
// press opens it held at the pointer, the button "Open" in click mode; the
// page records the actions and closes it reports.
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { ActionPuck, type ActionId } from "../../../src/app/components/ActionPuck/ActionPuck";
import { ThemeProvider } from "../../../src/app/context/ThemeContext";
import "../../../src/styles/theme.css";

declare global {
  interface Window {
    __puck: { actions: ActionId[]; closes: number };
    __puckConfig?: { unavailable?: ActionId[]; restoreMode?: boolean };
  }
}

window.__puck = { actions: [], closes: 0 };
const config = window.__puckConfig ?? {};

function Harness() {
  const [open, setOpen] = useState<{ origin: { x: number; y: number } | null; hold: boolean } | null>(null);
  return (
    <div
      style={{ position: "fixed", inset: 0, font: "16px sans-serif", padding: 40 }}
      onContextMenu={(e) => {
        e.preventDefault();
        setOpen({ origin: { x: e.clientX, y: e.clientY }, hold: true });
      }}
    >
      <button type="button" onClick={() => setOpen({ origin: null, hold: false })}>
        Open
      </button>
      <p>The quick brown fox jumps over the lazy dog.</p>
      <ActionPuck
        isOpen={!!open}
        origin={open?.origin}
        holdSession={open?.hold}
        restoreMode={config.restoreMode}
        unavailable={new Set(config.unavailable ?? [])}
        onAction={(a) => window.__puck.actions.push(a)}
        onClose={() => {
          window.__puck.closes++;
          setOpen(null);
        }}
      />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ThemeProvider>
      <Harness />
    </ThemeProvider>
  </StrictMode>,
);
