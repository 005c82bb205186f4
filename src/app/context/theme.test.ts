// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { applyTheme, parseTheme, readStoredTheme, THEME_STORAGE_KEY } from "./theme";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("theme", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    [null, "light"],
    ["Dark", "light"],
    ["system", "light"],
    ['"dark"', "light"],
  ])("stored %s reads as %s", (stored, theme) => {
    expect(parseTheme(stored)).toBe(theme);
  });

  it("reads light when storage fails, and applying a theme stores it and switches the document", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readStoredTheme()).toBe("light");
    vi.restoreAllMocks();

    applyTheme("dark");
    expect([localStorage.getItem(THEME_STORAGE_KEY), document.documentElement.className, document.documentElement.style.colorScheme]).toEqual(["dark", "dark", "dark"]);
    expect(readStoredTheme()).toBe("dark");
    applyTheme("light");
    expect([document.documentElement.classList.contains("dark"), document.documentElement.style.colorScheme]).toEqual([false, "light"]);
  });
});
