// @vitest-environment jsdom
// Generated documents survive writing and reading: what is written reads back
// as the same document, and writing it again gives the same text. Generated
// markdown, as people write it, keeps every word it shows through a save, and
// a second save changes nothing.
import { afterAll, expect, test } from "vitest";
import type { JSONContent } from "@tiptap/core";
import MarkdownIt from "markdown-it";
import taskLists from "markdown-it-task-lists";
import { generatedMarkdown } from "./generatedMarkdown";
import { createHeadlessEditor, readMarkdownInto, writeEditorMarkdown } from "./headless";

const editor = createHeadlessEditor();
afterAll(() => editor.destroy());

/** mulberry32: a small seeded generator, so a failure names its seed. */
function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let x = a;
    x = Math.imul(x ^ (x >>> 15), x | 1);
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  const pick = <T,>(items: readonly T[]): T => items[int(items.length)];
  return { next, int, pick, chance: (p: number) => next() < p };
}
type Rand = ReturnType<typeof random>;

const WORDS = ["note", "calm", "Tindral", "a_b", "*star*", "[x]", "<tag>", "a&b", "&copy;", "`tick`", "~t~", "back\\slash", "50%", "pipe|bar", "é", "“quote”", "#hash"];
const STARTERS = ["1. one", "2) two", "- dash", "+ plus", "# hash", "> gt", "* star"];

function words(r: Rand, max: number): string {
  return Array.from({ length: 1 + r.int(max) }, () => r.pick(WORDS)).join(" ");
}

type Mark = NonNullable<JSONContent["marks"]>[number];
const MARKS: (() => Mark)[] = [
  () => ({ type: "bold" }),
  () => ({ type: "italic" }),
  () => ({ type: "strike" }),
  () => ({ type: "underline" }),
  () => ({ type: "subscript" }),
  () => ({ type: "superscript" }),
  // Colours as the DOM writes them back, so that jsdom's rewriting of style attributes changes nothing.
  () => ({ type: "highlight", attrs: { color: "rgb(253, 230, 138)" } }),
  () => ({ type: "textStyle", attrs: { color: "rgb(224, 108, 117)" } }),
  () => ({ type: "authorship", attrs: { origin: "ai" } }),
  () => ({ type: "link", attrs: { href: "https://example.com/a?b=1", title: null } }),
];

const EMPHASIS: (() => Mark)[] = [() => ({ type: "bold" }), () => ({ type: "italic" }), () => ({ type: "strike" })];
const EDGED = ['"Hi!"', "end.", "(aside)", "50%", "x?"];

function someMarks(r: Rand, from: (() => Mark)[]): Mark[] {
  return [...new Set(Array.from({ length: 1 + r.int(2) }, () => r.pick(from)))].map((m) => m());
}

/**
 * Inline content: marked stretches separated by plain spaces, with breaks and
 * math between, and emphasis with punctuation at its edge right against a word.
 */
function inline(r: Rand, inTable = false): JSONContent[] {
  const out: JSONContent[] = [];
  const parts = 1 + r.int(4);
  for (let i = 0; i < parts; i++) {
    if (i > 0 && out[out.length - 1].type !== "hardBreak") out.push({ type: "text", text: " " });
    const roll = r.next();
    if (roll < 0.1) {
      out.push({ type: "text", text: "x`y|z", marks: [{ type: "code" }] });
    } else if (roll < 0.17) {
      out.push({ type: "inlineMath", attrs: { latex: r.pick(["x^2", "a<b", "|x|", "a & b"]) } });
    } else if (roll < 0.24 && i > 0 && i < parts - 1) {
      out.pop();
      out.push({ type: "hardBreak" });
    } else if (roll < 0.36) {
      const edged: JSONContent = { type: "text", text: r.pick(EDGED), marks: someMarks(r, EMPHASIS) };
      // No two-letter words: "end.so" would read back as a web address.
      const word: JSONContent = { type: "text", text: r.pick(["there", "Next", "word"]) };
      if (r.chance(0.3)) word.marks = someMarks(r, r.chance(0.5) ? EMPHASIS : MARKS);
      out.push(...(r.chance(0.5) ? [edged, word] : [word, edged]));
    } else {
      const marks = r.chance(0.5) ? someMarks(r, MARKS) : [];
      const first = i === 0 && !inTable && r.chance(0.2) ? r.pick(STARTERS) + " " : "";
      out.push({ type: "text", text: first + words(r, 4), ...(marks.length ? { marks } : {}) });
    }
  }
  return out;
}

const paragraph = (r: Rand, inTable = false): JSONContent => ({ type: "paragraph", content: inline(r, inTable) });

function list(r: Rand, depth: number, type: "bulletList" | "orderedList" | "taskList"): JSONContent {
  const itemType = type === "taskList" ? "taskItem" : "listItem";
  const loose = r.chance(0.3);
  const items = Array.from({ length: 1 + r.int(3) }, () => {
    const content = [paragraph(r)];
    if (loose) content.push(paragraph(r));
    if (depth < 2 && r.chance(0.3)) content.push(list(r, depth + 1, r.pick(["bulletList", "orderedList", "taskList"] as const)));
    if (depth < 2 && r.chance(0.15)) content.push(list(r, depth + 1, r.pick(["bulletList", "orderedList", "taskList"] as const)));
    if (depth < 2 && r.chance(0.1)) content.push(codeBlock(r));
    return { type: itemType, ...(type === "taskList" ? { attrs: { checked: r.chance(0.5) } } : {}), content };
  });
  return { type, ...(type === "orderedList" ? { attrs: { start: 1 + r.int(12) } } : {}), content: items };
}

function codeBlock(r: Rand): JSONContent {
  const lines = Array.from({ length: 1 + r.int(4) }, () => r.pick(["let a = 1;", "```", "- [ ]", "", "<b>*x*</b>", "    indented", "~~~"]));
  const text = lines.join("\n").replace(/^\n+|\n+$/g, "") || "x";
  return { type: "codeBlock", attrs: { language: r.pick([null, "js", "python"]) }, content: [{ type: "text", text }] };
}

function table(r: Rand, depth: number): JSONContent {
  const columns = 1 + r.int(3);
  const pipe = r.chance(0.6);
  const rows = Array.from({ length: 1 + r.int(3) }, (_, row) => ({
    type: "tableRow",
    content: Array.from({ length: columns }, () => ({
      type: pipe && row === 0 ? "tableHeader" : "tableCell",
      content: pipe || depth > 0 || r.chance(0.6) ? [paragraph(r, true)] : [paragraph(r), codeBlock(r)],
    })),
  }));
  return { type: "table", content: rows };
}

function block(r: Rand, depth: number): JSONContent {
  const roll = r.int(depth > 1 ? 4 : 13);
  switch (roll) {
    case 0:
    case 1:
      return paragraph(r);
    case 2:
      return { type: "heading", attrs: { level: 1 + r.int(3) }, content: inline(r) };
    case 3:
      return codeBlock(r);
    case 4:
      return list(r, depth, r.pick(["bulletList", "orderedList", "taskList"] as const));
    case 5:
      return { type: "blockquote", content: blocks(r, depth + 1) };
    case 6:
      return { type: "horizontalRule" };
    case 7:
      return table(r, depth);
    case 8:
      return {
        type: "image",
        attrs: {
          src: "https://img.example/a b.png?x=1&y=2",
          alt: r.chance(0.5) ? 'say "hi" & <go>' : null,
          title: r.chance(0.5) ? "A caption" : null,
          width: r.pick([null, "60%"]),
          align: r.pick(["left", "center", "right"]),
          caption: r.chance(0.7),
        },
      };
    case 9:
      return {
        type: "details",
        attrs: { open: r.chance(0.5) },
        content: [
          { type: "detailsSummary", content: [{ type: "text", text: words(r, 3) }] },
          { type: "detailsContent", content: blocks(r, depth + 1) },
        ],
      };
    case 10:
      return { type: "blockMath", attrs: { latex: r.pick(["\\frac{a}{b}", "a < b\n\nc", "x & y"]) } };
    case 11:
      return { type: "audio", attrs: { src: "https://cdn.example/a.mp3" } };
    default:
      return { type: "youtube", attrs: { src: "https://www.youtube.com/embed/dQw4w9WgXcQ", align: r.pick(["left", "center"]), title: r.chance(0.5) ? "Clip" : "" } };
  }
}

/** Blocks, often with lists right after lists. */
function blocks(r: Rand, depth: number): JSONContent[] {
  const out: JSONContent[] = [];
  for (let i = 1 + r.int(depth ? 2 : 6); i > 0; i--) {
    const next = block(r, depth);
    out.push(next);
    if (next.type?.endsWith("List") && r.chance(0.4)) out.push(list(r, depth, r.pick(["bulletList", "orderedList", "taskList"] as const)));
  }
  if (out[out.length - 1].type !== "paragraph" && depth === 0) out.push(paragraph(r));
  return out;
}

/** List tightness is how a list is spaced, not what it holds. */
function withoutTightness(json: JSONContent): JSONContent {
  const { tight: _tight, ...attrs } = json.attrs ?? {};
  return { ...json, ...(json.attrs ? { attrs } : {}), ...(json.content ? { content: json.content.map(withoutTightness) } : {}) };
}

test.each(Array.from({ length: 300 }, (_, i) => i + 1))("generated document %i", (seed) => {
  const doc: JSONContent = { type: "doc", content: blocks(random(seed), 0) };
  editor.commands.setContent(doc, { emitUpdate: false, contentType: "json" } as never);
  const expected = editor.getJSON();
  const written = writeEditorMarkdown(editor);

  readMarkdownInto(editor, written);
  expect(withoutTightness(editor.getJSON())).toEqual(withoutTightness(expected));
  expect(writeEditorMarkdown(editor)).toBe(written);
});

const dialect = new MarkdownIt({ html: true, linkify: true }).use(taskLists);

/** The words of what markdown shows: its rendered text and the addresses, alt texts and titles of links and images. */
function shownWords(markdown: string): string[] {
  const body = new DOMParser().parseFromString(`<body>${dialect.render(markdown)}</body>`, "text/html").body;
  const parts = [body.textContent ?? ""];
  body.querySelectorAll("a, img").forEach((element) => {
    for (const name of ["href", "src", "alt", "title"]) parts.push(element.getAttribute(name) ?? "");
  });
  return (parts.join(" ").match(/[\p{L}\p{N}]+/gu) ?? []).sort();
}

const save = (markdown: string) => {
  readMarkdownInto(editor, markdown);
  return writeEditorMarkdown(editor);
};

test.each(Array.from({ length: 150 }, (_, i) => i + 1))("generated markdown %i keeps its words and is stable after one save", (seed) => {
  const written = generatedMarkdown(seed);
  const saved = save(written);
  expect(save(saved)).toBe(saved);
  expect(shownWords(saved)).toEqual(shownWords(written));
});
