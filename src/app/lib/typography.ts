// The writing typography: font, size, line spacing and letter spacing, kept
// on this device. Stored values are used as they are (the editor's own
// font-size keys may go beyond the panel's bounds); only the panel's steps
// keep within TYPO_BOUNDS.
import { useCallback, useState } from "react";
import { storageGetJson, storageSet } from "./browserStorage";

export type FontKey = "mono" | "duo" | "quattro";

export interface Typography {
  font: FontKey;
  fontSize: number;
  lineHeight: number;
  letterSpacing: number;
}

export const TYPOGRAPHY_KEY = "tdl-typography-v2";

export const DEFAULT_TYPOGRAPHY: Typography = { font: "duo", fontSize: 20, lineHeight: 1.6, letterSpacing: 0.02 };

export const FONT_ORDER: readonly FontKey[] = ["mono", "duo", "quattro"];

export const FONT_STACK: Record<FontKey, string> = {
  mono: "'iA Writer Mono', ui-monospace, monospace",
  duo: "'iA Writer Duo', ui-monospace, monospace",
  quattro: "'iA Writer Quattro', ui-sans-serif, sans-serif",
};

export const FONT_LABEL: Record<FontKey, string> = { mono: "Mono", duo: "Duo", quattro: "Quattro" };

type NumericField = "fontSize" | "lineHeight" | "letterSpacing";

export const TYPO_BOUNDS: Record<NumericField, { min: number; max: number; step: number }> = {
  fontSize: { min: 14, max: 48, step: 1 },
  lineHeight: { min: 1.3, max: 2.4, step: 0.05 },
  letterSpacing: { min: -0.04, max: 0.24, step: 0.01 },
};

/** The stored settings laid over the defaults; the defaults when nothing readable is stored. */
export function readTypography(): Typography {
  const stored = storageGetJson(TYPOGRAPHY_KEY);
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return { ...DEFAULT_TYPOGRAPHY };
  const value = stored as Partial<Record<keyof Typography, unknown>>;
  const number = (field: NumericField) => {
    const n = value[field];
    return typeof n === "number" && Number.isFinite(n) ? n : DEFAULT_TYPOGRAPHY[field];
  };
  const font = FONT_ORDER.includes(value.font as FontKey) ? (value.font as FontKey) : DEFAULT_TYPOGRAPHY.font;
  return { font, fontSize: number("fontSize"), lineHeight: number("lineHeight"), letterSpacing: number("letterSpacing") };
}

export function writeTypography(typography: Typography): void {
  storageSet(TYPOGRAPHY_KEY, JSON.stringify(typography));
}

const roundTo2 = (n: number) => Math.round(n * 100) / 100;

/** `value` moved one panel step in `direction`, kept within the panel's bounds (two decimals for the spacings). */
export function steppedField(field: NumericField, value: number, direction: 1 | -1): number {
  const { min, max, step } = TYPO_BOUNDS[field];
  const next = Math.min(max, Math.max(min, value + direction * step));
  return field === "fontSize" ? Math.round(next) : roundTo2(next);
}

/** The font one place along Mono, Duo, Quattro, stopping at either end. */
export function steppedFont(font: FontKey, direction: 1 | -1): FontKey {
  const index = Math.min(FONT_ORDER.length - 1, Math.max(0, FONT_ORDER.indexOf(font) + direction));
  return FONT_ORDER[index];
}

export type TypographyChange = Partial<Typography> | ((previous: Typography) => Partial<Typography>);

/**
 * The typography of this device, and a setter taking fields or a function of
 * the newest settings (so quick repeated steps never lose one). Every change
 * writes the whole object.
 */
export function useTypography(): [Typography, (change: TypographyChange) => void] {
  const [typography, setTypography] = useState(readTypography);
  const update = useCallback((change: TypographyChange) => {
    setTypography((previous) => {
      const next = { ...previous, ...(typeof change === "function" ? change(previous) : change) };
      writeTypography(next);
      return next;
    });
  }, []);
  return [typography, update];
}
