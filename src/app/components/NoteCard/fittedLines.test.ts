import { describe, expect, it } from "vitest";
import { linesThatFit } from "./fittedLines";

describe("linesThatFit", () => {
  it.each([
    // height, line height, max, lines
    [62.4, 20.8, 3, 3],
    [62, 20.8, 3, 3],
    [53, 20.8, 3, 2],
    [20, 20.8, 3, 0],
    [500, 20.8, 6, 6],
    [0, 20.8, 3, 0],
    [40, NaN, 3, 3],
  ])("%f px of %f px lines, at most %i: %i", (height, lineHeight, max, lines) =>
    expect(linesThatFit(height, lineHeight, max)).toBe(lines),
  );
});
