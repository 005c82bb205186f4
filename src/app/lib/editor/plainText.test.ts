// @vitest-environment jsdom
import { afterAll, describe, expect, test } from "vitest";
import { createHeadlessEditor } from "./headless";
import { getPlainTextAndMap, plainRangeToDocRange } from "./plainText";

const editor = createHeadlessEditor("# Title\n\nOne **two**\\\nthree <span data-type=\"inline-math\" data-latex=\"x\"></span>end\n\n- item\n- next");
afterAll(() => editor.destroy());
const { doc } = editor.state;

describe("getPlainTextAndMap", () => {
  test("blocks and hard breaks become newlines; inline math adds nothing", () => {
    const { text, map } = getPlainTextAndMap(doc);
    expect(text).toBe("Title\nOne two\nthree end\nitem\nnext");
    expect(map).toHaveLength(text.length);
    // Every character of text maps to a position whose document text is that character.
    [...text].forEach((char, i) => {
      if (char !== "\n") expect(doc.textBetween(map[i], map[i] + 1)).toBe(char);
    });
  });
});

test("the line break of a hard-wrapped paragraph is one space, mapped to the break", () => {
  const wrapped = createHeadlessEditor("hard\nwrapped");
  const { text, map } = getPlainTextAndMap(wrapped.state.doc);
  expect(text).toBe("hard wrapped");
  expect(wrapped.state.doc.nodeAt(map[4])?.type.name).toBe("softBreak");
  wrapped.destroy();
});

describe("plainRangeToDocRange", () => {
  const { text } = getPlainTextAndMap(doc);
  const at = (word: string) => text.indexOf(word);

  test("a word maps to exactly its document range", () => {
    const range = plainRangeToDocRange(doc, at("three"), at("three") + 5)!;
    expect(doc.textBetween(range.from, range.to)).toBe("three");
    const across = plainRangeToDocRange(doc, at("two"), at("three") + 5)!;
    expect(doc.textBetween(across.from, across.to, "\n", "\n")).toBe("two\nthree");
  });

  test("ranges are clamped; an empty range is a point; past the text there is none", () => {
    expect(plainRangeToDocRange(doc, -5, 5)).toEqual(plainRangeToDocRange(doc, 0, 5));
    const point = plainRangeToDocRange(doc, at("One"), at("One") - 3)!;
    expect(point.from).toBe(point.to);
    const toEnd = plainRangeToDocRange(doc, at("next"), 10_000)!;
    expect(doc.textBetween(toEnd.from, toEnd.to)).toBe("next");
    expect(plainRangeToDocRange(doc, text.length, text.length + 2)).toBeNull();
  });
});
