// The stored light or dark theme and how it is applied to the document.
import { storageGet, storageSet } from "../lib/browserStorage";

export type Theme = "light" | "dark";

export const THEME_STORAGE_KEY = "brevora-theme";

/** Only "dark" and "light" count; anything else, or no storage, is light. */
export function parseTheme(value: string | null): Theme {
  return value === "dark" ? "dark" : "light";
}

export function readStoredTheme(): Theme {
  return parseTheme(storageGet(THEME_STORAGE_KEY));
}

/** Stores the theme and switches the document's class and colour scheme to it. */
export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  storageSet(THEME_STORAGE_KEY, theme);
  root.classList.toggle("dark", theme === "dark");
  root.style.colorScheme = theme;
}

export function otherTheme(theme: Theme): Theme {
  return theme === "dark" ? "light" : "dark";
}
