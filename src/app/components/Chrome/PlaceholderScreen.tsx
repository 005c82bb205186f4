import type { ReactNode } from "react";
import "./Chrome.css";

/** A screen whose content arrives in a later version: its title and a way back. */
export function PlaceholderScreen({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <main className="tdl-placeholder" data-testid="app-root">
      <h1 className="tdl-placeholder-title">{title}</h1>
      {children}
    </main>
  );
}
