import { describe, expect, test } from "vitest";
import { findSentence } from "./sentence";

const text = "One is here. Two is 3.5 long! Three “quoted?” Four";

describe("findSentence", () => {
  test.each([
    ["inside the first sentence", 3, "One is here. "],
    ["right after a sentence's closing space: the next one", "One is here. ".length, "Two is 3.5 long! "],
    ["a decimal point does not end a sentence", "One is here. Two is 3".length, "Two is 3.5 long! "],
    ["a closing quote after the mark belongs to the sentence", "One is here. Two is 3.5 long! Thr".length, "Three “quoted?” "],
    ["the last sentence runs to the end", text.length, "Four"],
  ])("%s", (_name, offset, sentence) => {
    const { start, end } = findSentence(text, offset as number);
    expect(text.slice(start, end)).toBe(sentence);
  });

  test("a block without sentence punctuation is one sentence", () => {
    expect(findSentence("no punctuation at all", 5)).toEqual({ start: 0, end: 21 });
    expect(findSentence("", 0)).toEqual({ start: 0, end: 0 });
  });

  test("an ending at the very end of the block is a boundary too", () => {
    expect(findSentence("Done. Over!", 10)).toEqual({ start: 6, end: 11 });
    expect(findSentence("Done. Over!", 11)).toEqual({ start: 11, end: 11 });
  });
});
