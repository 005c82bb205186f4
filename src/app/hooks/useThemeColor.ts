import { useLayoutEffect } from "react";
import type { Theme } from "../context/theme";

/** The document colour of each theme, used by full-window screens. */
export const THEME_DOCUMENT_COLOR: Record<Theme, string> = { dark: "#1a1a1a", light: "#ffffff" };

/** While the calling screen shows, tints the browser chrome and the page behind it. */
export function useThemeColor(color: string): void {
  useLayoutEffect(() => {
    document.querySelector('meta[name="theme-color"]')?.setAttribute("content", color);
    document.documentElement.style.backgroundColor = color;
    document.body.style.backgroundColor = color;
  }, [color]);
}
