import { describe, expect, it } from "vitest";
import { asSentence } from "./reportError";

describe("asSentence", () => {
  it.each([
    ["wrong e-mail address or password", "Wrong e-mail address or password."],
    ["too many failed sign-ins; try again later", "Too many failed sign-ins; try again later."],
    ["Already a sentence.", "Already a sentence."],
    ["is this right?", "Is this right?"],
    ["  padded text  ", "Padded text."],
    ["request failed (502)", "Request failed (502)."],
    ["", ""],
  ])("%j reads %j", (text, sentence) => expect(asSentence(text)).toBe(sentence));
});
