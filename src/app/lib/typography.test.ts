// @vitest-environment jsdom
import { beforeEach, expect, test } from "vitest";
import { DEFAULT_TYPOGRAPHY, readTypography, steppedField, steppedFont, TYPOGRAPHY_KEY, writeTypography } from "./typography";

beforeEach(() => localStorage.clear());

test.each([
  ["nothing stored", null, DEFAULT_TYPOGRAPHY],
  ["unreadable", "{not json", DEFAULT_TYPOGRAPHY],
  ["only a size: the rest default", '{"fontSize":26}', { ...DEFAULT_TYPOGRAPHY, fontSize: 26 }],
  ["stored values are used as they are", '{"fontSize":60,"font":"mono","lineHeight":3}', { ...DEFAULT_TYPOGRAPHY, fontSize: 60, font: "mono", lineHeight: 3 }],
  ["an unknown font or a non-number takes the default", '{"font":"comic","fontSize":"big"}', DEFAULT_TYPOGRAPHY],
])("reading: %s", (_name, stored, expected) => {
  if (stored !== null) localStorage.setItem(TYPOGRAPHY_KEY, stored);
  expect(readTypography()).toEqual(expected);
});

test("a write is read back whole", () => {
  writeTypography({ font: "quattro", fontSize: 31, lineHeight: 1.85, letterSpacing: -0.01 });
  expect(readTypography()).toEqual({ font: "quattro", fontSize: 31, lineHeight: 1.85, letterSpacing: -0.01 });
});

test.each([
  ["line spacing down from 1.35 is 1.3 exactly", "lineHeight", 1.35, -1, 1.3],
  ["line spacing stops at 2.4", "lineHeight", 2.4, 1, 2.4],
  ["kerning rounds to two decimals", "letterSpacing", 0.07, 1, 0.08],
  ["kerning stops at -0.04", "letterSpacing", -0.04, -1, -0.04],
  ["a size beyond the panel's bounds comes back within them", "fontSize", 60, 1, 48],
  ["size steps by one", "fontSize", 20, -1, 19],
] as const)("stepping: %s", (_name, field, value, direction, expected) => {
  expect(steppedField(field, value, direction)).toBe(expected);
});

test("the font steps along Mono, Duo, Quattro and stops at either end", () => {
  expect(steppedFont("mono", -1)).toBe("mono");
  expect(steppedFont("mono", 1)).toBe("duo");
  expect(steppedFont("duo", 1)).toBe("quattro");
  expect(steppedFont("quattro", 1)).toBe("quattro");
});
