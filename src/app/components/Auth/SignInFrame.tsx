import type { ReactNode } from "react";
import { useTheme } from "../../context/ThemeContext";
import { THEME_DOCUMENT_COLOR, useThemeColor } from "../../hooks/useThemeColor";
import "./Auth.css";

/** Logo, wordmark and tagline above a sign-in screen's content. */
export function SignInFrame({ children }: { children: ReactNode }) {
  const { theme } = useTheme();
  useThemeColor(THEME_DOCUMENT_COLOR[theme]);
  return (
    <main className="tdl-signin" data-testid="app-root">
      <div className="tdl-signin-column">
        <img
          className="tdl-signin-logo"
          src={theme === "dark" ? "/logo.svg" : "/logo-dark.svg"}
          alt="Tindral logo"
          width={44}
          height={44}
        />
        <h1 className="tdl-signin-wordmark">Tindral</h1>
        <p className="tdl-signin-tagline">A quiet place for your thoughts.</p>
        {children}
      </div>
    </main>
  );
}
