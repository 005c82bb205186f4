import { expect, it } from "vitest";
import { getCategoryIcon, sameCategory } from "./categoryIcons";
import { navNeedsScroll, navRowEffect, navStrength, pressureAxis, wordmarkFontSize } from "./libraryNav";
import { distanceToRect, isNearBin, isOverRect } from "./trashDrag";

it("magnifies the row under the anchor and blurs rows away from it", () => {
  const at = navRowEffect(0, 1, 1);
  expect(at).toEqual({ scale: 1.4, shift: 32, blur: 0, opacity: 1 });
  const far = navRowEffect(200, navStrength(true), 1);
  expect(far.blur).toBe(5);
  expect(far.opacity).toBeCloseTo(0.42);
  expect(navRowEffect(0, 0.35, 1).scale).toBeCloseTo(1.14);
  expect(navRowEffect(50, 1, 0)).toMatchObject({ scale: 1, shift: 0, blur: 1 });
  expect([navNeedsScroll(104, 100), navNeedsScroll(105, 100)]).toEqual([false, true]);
});

it("swells the wordmark's letters near the tracked point", () => {
  expect(Math.floor(pressureAxis(600, 900, 0, 80))).toBe(1500);
  expect(Math.floor(pressureAxis(5, 200, 0, 80))).toBe(205);
  expect(pressureAxis(600, 900, 80, 80)).toBe(600);
  expect(wordmarkFontSize(168, 34, 7)).toBe(30);
  expect(wordmarkFontSize(60, 34, 7)).toBe(24);
});

it("counts a release within 150 px of the Trash button's edges as near", () => {
  const bin = { left: 0, top: 0, right: 100, bottom: 40 };
  expect(isNearBin(249, 20, bin)).toBe(true);
  expect(isNearBin(251, 20, bin)).toBe(false);
  expect(distanceToRect(50, 20, bin)).toBe(0);
  expect([isOverRect(100, 40, bin), isOverRect(101, 40, bin)]).toEqual([true, false]);
  expect(isNearBin(0, 0, null)).toBe(false);
});

it("finds the built-in icon ignoring case; custom categories get the price tag", () => {
  expect(getCategoryIcon("BLOGS", true)).toBe("ri-newspaper-fill");
  expect(getCategoryIcon("", false)).toBe("ri-price-tag-3-line");
  expect(getCategoryIcon("Recipes", false)).toBe("ri-price-tag-3-line");
  expect(sameCategory("", "Uncategorized")).toBe(true);
  expect(sameCategory("Recipes", "recipes")).toBe(true);
});
