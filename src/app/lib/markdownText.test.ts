import { expect, it } from "vitest";
import { markdownPlainText, splitHeadingTitle } from "./markdownText";

it.each([
  ["# Plan \\[draft\\] &amp; co_op\n\nBody", { title: "Plan [draft] & co_op", body: "Body" }],
  ["\uFEFF\r\n# *Notes* #\r\nline", { title: "Notes", body: "line" }],
  ["## Not level one\nline", { title: null, body: "## Not level one\nline" }],
])("splits %j", (text, split) => {
  expect(splitHeadingTitle(text)).toEqual(split);
});

it("reads blocks, code and HTML blocks as their text", () => {
  expect(markdownPlainText("> quote\n\n```\na_b\n```\n\n<details><summary>Sum &amp; more</summary>\n\n- item").replace(/\s+/g, " ")).toBe(
    "quote a_b Sum & more item",
  );
});
