import { expect, it } from "vitest";
import { deriveTitle, effectiveTitle } from "./noteTitle";

it.each([
  ["\n\n## A *bold* [idea]\nmore", "A bold idea"],
  ["word", "word"],
  ["   \n", "Untitled"],
  ["#", "Untitled"],
  ["y".repeat(100), "y".repeat(80)],
])("derives %j as %j", (body, title) => {
  expect(deriveTitle(body)).toBe(title);
});

it("uses a typed title unless it is blank or the placeholder word", () => {
  expect(effectiveTitle("  Mine ", "body")).toBe("Mine");
  expect(effectiveTitle("Untitled", "body line")).toBe("body line");
  expect(effectiveTitle("", "")).toBe("Untitled");
});
