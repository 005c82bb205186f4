import { expect, it } from "vitest";
import { keyboardInset } from "./keyboardInset";

it.each([
  [800, null, 0],
  [800, { height: 800, offsetTop: 0 }, 0],
  [800, { height: 500, offsetTop: 0 }, 300],
  [800, { height: 500, offsetTop: 120.4 }, 180],
  [800, { height: 820, offsetTop: 0 }, 0],
])("window %i over %o covers %i px", (height, viewport, inset) => {
  expect(keyboardInset(height, viewport)).toBe(inset);
});
