// @vitest-environment jsdom
import { afterAll, expect, test } from "vitest";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "./extensions";
import { activeMatch, activeMatchIndex, createSearchHighlight, findMatches, searchKey, setSearch } from "./searchHighlight";

// jsdom lays nothing out; showing a match scrolls.
Element.prototype.scrollIntoView = function scrollIntoView() {};
const element = document.createElement("div");
document.body.append(element);
const editor = new Editor({ element, extensions: createEditorExtensions(), content: "" });
editor.registerPlugin(createSearchHighlight());
afterAll(() => editor.destroy());

function load(markdown: string) {
  editor.commands.setContent(markdown, { emitUpdate: false });
}

const textAt = (range: { from: number; to: number }) => editor.state.doc.textBetween(range.from, range.to);

test("every occurrence, any case, left to right, never overlapping", () => {
  load("Word word WORD\n\naaaa");
  expect(findMatches(editor.state.doc, "word").map(textAt)).toEqual(["Word", "word", "WORD"]);
  expect(findMatches(editor.state.doc, "aa")).toHaveLength(2);
  expect(findMatches(editor.state.doc, "")).toEqual([]);
});

test("a match never spans differently formatted text", () => {
  load("a half**bold** word and halfbold");
  expect(findMatches(editor.state.doc, "halfbold").map(textAt)).toEqual(["halfbold"]);
  expect(findMatches(editor.state.doc, "halfbold")[0].from).toBeGreaterThan(20);
});

test("the active match wraps both ways", () => {
  expect([0, 1, 2, 3, -1, -4].map((i) => activeMatchIndex(i, 3))).toEqual([0, 1, 2, 0, 2, 2]);
  expect(activeMatchIndex(5, 0)).toBe(-1);
});

test("setting the search highlights the matches, follows edits, and clearing it removes every highlight", () => {
  load("one two one two one");
  expect(setSearch(editor.view, "one", 2)).toBe(3);
  expect(editor.view.dom.querySelectorAll(".tdl-search")).toHaveLength(3);
  expect(editor.view.dom.querySelectorAll(".tdl-search-active")).toHaveLength(1);
  expect(activeMatch(editor.state)?.from).toBe(17);
  editor.commands.insertContentAt(1, "one ");
  expect(searchKey.getState(editor.state)?.matches).toHaveLength(4);
  expect(setSearch(editor.view, "", 0)).toBe(0);
  expect(editor.view.dom.querySelectorAll(".tdl-search, .tdl-search-active")).toHaveLength(0);
});
