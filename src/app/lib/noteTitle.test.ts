import { expect, it } from "vitest";
import { deriveTitle, effectiveTitle } from "./noteTitle";

it.each([
  ["\n\n## A *bold* [idea]\nmore", "A bold [idea]"],
  ["word", "word"],
  ["   \n", "Untitled"],
  ["#", "Untitled"],
  ["y".repeat(100), "y".repeat(80)],
  // What the editor writes for the line "Plan [draft] for Q3 <v2> & co_op", and the same line escaped less.
  ["Plan \\[draft\\] for Q3 &lt;v2&gt; & co_op\nbody", "Plan [draft] for Q3 <v2> & co_op"],
  ["Plan [draft] for Q3 &lt;v2&gt; &amp; co\\_op", "Plan [draft] for Q3 <v2> & co_op"],
  ["# Fish &#38; chips \\#1 ##", "Fish & chips #1"],
  ["A [link](https://x.test) and `a_b` and <u>under</u>", "A link and a_b and under"],
  ["\\&copy; stays as typed", "&copy; stays as typed"],
])("derives %j as %j", (body, title) => {
  expect(deriveTitle(body)).toBe(title);
});

it("uses a typed title unless it is blank or the placeholder word", () => {
  expect(effectiveTitle("  Mine ", "body")).toBe("Mine");
  expect(effectiveTitle("Untitled", "body line")).toBe("body line");
  expect(effectiveTitle("", "")).toBe("Untitled");
});
