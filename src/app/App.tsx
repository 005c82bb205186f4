import "./App.css";

/** Root of the main window. */
export default function App() {
  return (
    <main className="tdl-start" data-testid="app-root">
      <h1 className="tdl-start-wordmark">Tindral</h1>
      <p className="tdl-start-line">A calm place to write.</p>
    </main>
  );
}
