import { createElement } from "react";
import { useUser } from "../../auth/AuthProvider";
import { useTheme } from "../../context/ThemeContext";
import { useIsMobile } from "../../hooks/useIsMobile";
import { THEME_DOCUMENT_COLOR, useThemeColor } from "../../hooks/useThemeColor";
import { ShortcutsOverlay } from "../Chrome/ShortcutsOverlay";
import { AccountButton, type AccountPage } from "./AccountButton";
import "./Auth.css";

const placeholderPage = (label: string, url: string): AccountPage => ({
  label,
  url,
  load: () =>
    import("./AccountPagePlaceholder").then((m) => ({ default: () => createElement(m.default, { title: label }) })),
});

const ACCOUNT_PAGES: AccountPage[] = [
  placeholderPage("Categories", "categories"),
  placeholderPage("Sound", "sound"),
  placeholderPage("Headless CMS", "cms"),
  placeholderPage("About", "about"),
];

/** The signed-in screen until the notes workspace takes its place. */
export function HomePlaceholder() {
  const { user } = useUser();
  const { theme, toggleTheme } = useTheme();
  const narrow = useIsMobile();
  useThemeColor(THEME_DOCUMENT_COLOR[theme]);
  const themeLabel = theme === "dark" ? "Light mode" : "Dark mode";

  return (
    <main className="tdl-home" data-testid="app-root">
      <header className="tdl-home-header">
        {!narrow && (
          <button
            type="button"
            className="tdl-round-button"
            aria-label={theme === "dark" ? "Switch to light mode" : "Switch to dark mode"}
            title={themeLabel}
            onClick={toggleTheme}
          >
            {theme === "dark" ? "☀" : "☾"}
          </button>
        )}
        <AccountButton
          pages={ACCOUNT_PAGES}
          menuActions={narrow ? [{ label: themeLabel, onClick: toggleTheme }] : []}
        />
      </header>
      <p className="tdl-home-greeting">{user?.fullName || user?.primaryEmail}</p>
      <ShortcutsOverlay />
    </main>
  );
}
