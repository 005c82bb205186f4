// @vitest-environment jsdom
import { afterAll, expect, test } from "vitest";
import { createHeadlessEditor, readMarkdownInto } from "./headless";
import { activeHeadingIndex, buildHeadings, cleanHeadingText, toRoman } from "./headingIndex";

const editor = createHeadlessEditor();
afterAll(() => editor.destroy());

function headingsOf(markdown: string) {
  readMarkdownInto(editor, markdown);
  return buildHeadings(editor.state.doc);
}

test("numbering: 1. for the first level, roman for the second, letters for the third, deeper counters reset", () => {
  const markdown = "# A\n\n## a1\n\n## a2\n\n### x\n\n# B\n\n## b1\n\n## b2\n\n### y\n\ntext";
  const headings = headingsOf(markdown);
  expect(headings.map((h) => h.prefix)).toEqual(["1.", "i.", "ii.", "a.", "2.", "i.", "ii.", "a."]);
  expect(headings.map((h) => h.level)).toEqual([1, 2, 2, 3, 1, 2, 2, 3]);
  expect(editor.state.doc.nodeAt(headings[4].pos)?.textContent).toBe("B");
});

test("headings are listed with their words alone, and an empty heading is skipped", () => {
  expect(headingsOf("# *Emphasised*\n\n# \n\n## `code` &amp; **bold**").map((h) => [h.prefix, h.text])).toEqual([
    ["1.", "Emphasised"],
    ["i.", "code & bold"],
  ]);
});

test.each([
  ["<b>Tag</b> kept text", "Tag kept text"],
  ["`tick` __under__ ~~gone~~", "tick under gone"],
  ["&lt;a&gt; &quot;q&quot; &#39;s&#39;", "<a> \"q\" 's'"],
  ["  **  ", ""],
])("cleaning %j", (raw, clean) => {
  expect(cleanHeadingText(raw)).toBe(clean);
});

test("roman numerals and letters past z", () => {
  expect([1, 4, 9, 14, 40, 1994].map(toRoman)).toEqual(["i", "iv", "ix", "xiv", "xl", "mcmxciv"]);
  const many = headingsOf(["# A", ...Array.from({ length: 28 }, (_, i) => `### h${i}`)].join("\n\n"));
  expect(many.slice(-3).map((h) => h.prefix)).toEqual(["z.", "aa.", "ab."]);
});

test("the active heading follows the scroll share, kept within the list", () => {
  expect([0, 49, 50, 99.9, 100, 140].map((p) => activeHeadingIndex(p, 4))).toEqual([0, 1, 2, 3, 3, 3]);
  expect(activeHeadingIndex(50, 0)).toBe(-1);
});
