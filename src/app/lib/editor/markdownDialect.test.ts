// @vitest-environment jsdom
import { afterAll, describe, expect, test } from "vitest";
import type { JSONContent } from "@tiptap/core";
import { createHeadlessEditor, readMarkdownInto, writeEditorMarkdown } from "./headless";
import { finishMarkdown } from "./markdownDialect";

const editor = createHeadlessEditor();
afterAll(() => editor.destroy());

function read(markdown: string): JSONContent {
  readMarkdownInto(editor, markdown);
  return editor.getJSON();
}

/** A document with every attribute filled in, as the editor holds it. */
function full(json: JSONContent): JSONContent {
  return editor.schema.nodeFromJSON(json).toJSON();
}

function write(doc: JSONContent): string {
  editor.commands.setContent(doc, { emitUpdate: false, contentType: "json" } as never);
  return writeEditorMarkdown(editor);
}

function reread(markdown: string): string {
  readMarkdownInto(editor, markdown);
  return writeEditorMarkdown(editor);
}

const p = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const t = (text: string, ...marks: string[]): JSONContent =>
  marks.length ? { type: "text", text, marks: marks.map((type) => ({ type })) } : { type: "text", text };
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });
/** A one-item list of the given type. */
const list = (type: "bulletList" | "orderedList" | "taskList", text: string): JSONContent => ({
  type,
  content: [
    type === "taskList"
      ? { type: "taskItem", attrs: { checked: false }, content: [p(t(text))] }
      : { type: "listItem", content: [p(t(text))] },
  ],
});

describe("stored text that is already in the written form reads back to the same text", () => {
  test.each([
    ["marks", "Plain *italic* **bold** ~~gone~~ `code` <u>under</u> H<sub>2</sub>O x<sup>2</sup>"],
    ["tight nested lists", "- one\n- two\n  - nested\n  - more\n- three"],
    ["loose list", "- one\n\n- two"],
    ["ordered list widths", " 9. nine\n10. ten"],
    ["adjacent ordered lists", "1. a\n\n\n1) b\n\n\n1. c"],
    ["adjacent bullet lists", "- a\n\n\n* b\n\n\n- c"],
    ["a task list after a bullet list", "- a\n\n* [ ] b\n\n\n- [x] c"],
    ["adjacent lists inside a list item", "- a\n  - b\n  * [ ] c"],
    ["adjacent lists in a quote", "> - a\n>\n>\n> * b"],
    ["emphasis against letters", '<strong>"Hi!"</strong>there so<em>(aside)</em> a<s>.x</s>b foo***bar***baz'],
    ["task list", "- [ ] open\n- [x] done\n  - [ ] nested"],
    ["task with detail line", "- [ ] task\n\n  detail\n\n- [x] next"],
    ["quote", "> quoted *text*\n>\n> second"],
    ["heading and rule", "# One\n\n## Two\n\n### Three\n\n---\n\nafter"],
    ["hard break", "line\\\nbreak"],
    ["code block", "```python\nprint('*not escaped*')\n\n- [ ]\n```"],
    ["pipe table", "| a | b |\n| --- | --- |\n| 1 | **2** |\n|  | empty |"],
    ["link with title", '[text](http://example.com/a\\(b\\) "Title")'],
    ["autolink", "<https://example.com>"],
    ["inline code with backticks", "`` a`b ``"],
    ["image", '<img src="https://img.example/a.png" alt="A &amp; B" title="Say &quot;hi&quot;" style="width: 60%" data-align="left" data-caption="off">'],
    ["highlight", '<mark data-color="#fde68a" style="background-color: #fde68a; color: inherit">marked</mark>'],
    ["colour", '<span style="color: #e06c75">red</span> text'],
    ["authorship", 'mine <span data-origin="ai" class="tdl-auth">theirs</span>'],
    ["inline math", 'area <span data-latex="\\pi r^2" data-type="inline-math"></span> done'],
    ["block math", '<div data-latex="a &lt; b &amp; c" data-type="block-math">\n</div>'],
    ["audio", '<audio controls="" preload="metadata" src="https://cdn.example/a.mp3">\n</audio>'],
    [
      "details",
      '<details class="tdl-details" open="">\n<summary>Title</summary><div data-type="detailsContent"><p>inside</p></div>\n</details>',
    ],
    ["escapes", "\\*not em* snake_case \\_x_ a~b [x] &lt;tag> \\&copy; back\\slash \\\\* x < y"],
    ["line-start escapes", "\\# not a heading"],
  ])("%s", (_name, stored) => {
    expect(reread(stored)).toBe(stored);
  });
});

/**
 * Notes written in another editor: opened and saved, each comes back as it
 * was written (or in the second form given, which reads the same).
 */
describe("a note written elsewhere survives opening and saving", () => {
  test.each<[string, string, string?]>([
    ["a soft break after emphasis", "This is **important**\nto know."],
    ["a soft break after a link", "See [the guide](https://example.com/guide)\nfor details."],
    ["soft breaks after code and HTML", "run `make`\nthen <u>look</u>\nagain"],
    ["soft breaks in a list item and a quote", "- one\n  wrapped\n- two\n\n> quoted\n> more"],
    ["an HTML comment", "<!-- hidden\n\nstill hidden -->\n\ntext"],
    ["unknown HTML blocks", '<p align="center">\n  <b>Title</b>\n</p>\n\n<div>x</div>'],
    ["unknown inline HTML", "press <kbd>Ctrl</kbd>+<kbd>S</kbd> or <abbr title=\"x\">X</abbr>"],
    ["a line-break element", "one<br>two<br/>"],
    ["reference definitions and the links using them", '[docs][1], [v2] and [V1][]\n\n[1]: https://d.example\n[v2]: <https://v.example> "V"\n[v1]: /one\n\n[v3] is text'],
    [
      "reference links whose text would be escaped or marked up name their label",
      "[#42511][] and _[forward secrecy][]_\n\n[#42511]: /issues/42511\n[forward secrecy]: /fs",
      "[#42511][#42511] and [*forward secrecy*][forward secrecy]\n\n[#42511]: /issues/42511\n[forward secrecy]: /fs",
    ],
    ["footnotes", "Text.[^1]\n\n[^1]: The note.\n\n[^2]: https://x.example"],
    ["a heading ending in a hash", "# foo \\#"],
    ["text that would read as markup elsewhere", "x < y, [v2], a_b_c, 2 * 3 * 4, ~5 and #1"],
    ["an autolink with a tilde", "<https://www.npmjs.com/~dnlup>"],
    ["front matter", "---\ntitle: A note\ntags: [a, b]\n---\n\nBody"],
    ["deeper headings", "#### Four\n\n##### Five\n\n###### Six"],
    ["raw HTML inside a list", "- item\n\n  <!-- c -->\n\n- next"],
    ["an unclosed raw-text element", "<textarea>\nkept"],
    ["marks on inline code", "[`useState`](https://react.dev/ref) returns **`--force`** and *`x`*"],
    ["a linked image among text", "[![build](badge.svg)](https://ci.example/job) passing"],
    ["a link with another scheme", "<irc://irc.example/room> or [chat](matrix:r/room)"],
    ["trailing blank lines of code", "```js\ncode\n\n\n```"],
    ["an image width in pixels", '<img src="https://x.example/a.png" width="180">'],
    ["list items starting with other blocks", "- ```\n  code\n  ```\n- > quote\n- # head\n- - nested"],
    ["table column alignment", "| a | b | c |\n| :--- | :---: | ---: |\n| 1 | 2 | 3 |"],
    ["images in a heading, a table cell, and with their own attributes", '# Title ![logo](l.png)\n\n| ![a](a.png) |\n| --- |\n| x |\n\n<img src="n.svg" align="right"\n     width="180" height="94">'],
    ["blocks on adjacent lines in a tight list item", "- text\n  > quote\n  ```\n  code\n  ```\n- next"],
    ["a bare address among text", "see https://example.org/a_b and www.example.com, or mail@example.com."],
    ["a paragraph right before a list", "text\n- item", "text\n\n- item"],
    ["other list markers", "* a\n* b\n\n1) c", "- a\n- b\n\n1. c"],
  ])("%s", (_name, stored, expected = stored) => {
    const written = reread(stored);
    expect(written).toBe(expected);
    expect(reread(written)).toBe(written);
  });
});

test("a link whose definition is gone is written with its address", () => {
  readMarkdownInto(editor, "[docs][1] here\n\n[1]: https://d.example");
  const { tr } = editor.state;
  const definition = editor.state.doc.child(1);
  editor.view.dispatch(tr.delete(editor.state.doc.content.size - definition.nodeSize, editor.state.doc.content.size));
  expect(writeEditorMarkdown(editor)).toBe("[docs](https://d.example) here");
});

describe("documents are written in the stored dialect", () => {
  test.each<[string, JSONContent, string]>([
    ["an empty document", doc(p()), ""],
    ["a lone empty task item", doc({ type: "taskList", content: [{ type: "taskItem", attrs: { checked: false }, content: [p()] }] }), ""],
    [
      "empty task items between others",
      doc({
        type: "taskList",
        content: [
          { type: "taskItem", attrs: { checked: false }, content: [p(t("a"))] },
          { type: "taskItem", attrs: { checked: true }, content: [p()] },
          { type: "taskItem", attrs: { checked: true }, content: [p(t("b"))] },
        ],
      }),
      "- [ ] a\n- [x] b",
    ],
    ["three empty paragraphs as one gap", doc(p(t("a")), p(), p(), p(), p(t("b"))), "a\n\nb"],
    ["leading empty paragraphs", doc(p(), p(), p(t("a"))), "a"],
    ["angle brackets only where they would read as HTML", doc(p(t("if a < b > c, <b> or <https://x>"))), "if a < b > c, &lt;b> or &lt;https://x>"],
    ["list-like paragraphs", doc(p(t("- no")), p(t("1. no")), p(t("2) no")), p(t("+ no")), p(t("## no"))), "\\- no\n\n1\\. no\n\n2\\) no\n\n\\+ no\n\n\\## no"],
    ["list-like text after a hard break", doc(p(t("a"), { type: "hardBreak" }, t("- b"))), "a\\\n\\- b"],
    ["trailing hard break dropped", doc(p(t("a"), { type: "hardBreak" })), "a"],
    ["whitespace moved outside emphasis", doc(p(t("a"), t(" b ", "bold"), t("c"))), "a **b** c"],
    ["punctuation inside emphasis, a letter after it", doc(p(t('"Hi!"', "bold"), t("there"))), '<strong>"Hi!"</strong>there'],
    ["a letter before emphasis, punctuation inside it", doc(p(t("so"), t("(aside)", "italic"))), "so<em>(aside)</em>"],
    ["punctuation inside strike-through, a digit after it", doc(p(t("x."), t("5.", "strike"), t("1"))), "x.<s>5.</s>1"],
    ["punctuation at the edge with space outside", doc(p(t("a "), t('"Hi!"', "bold"), t(" there"))), 'a **"Hi!"** there'],
    ["punctuation against punctuation", doc(p(t("("), t("end.", "italic"), t(")"))), "(*end.*)"],
    ["emphasis nested in emphasis, within a word", doc(p(t("foo"), t("bar", "bold", "italic"), t("baz"))), "foo***bar***baz"],
    [
      "emphasis that opens inside other emphasis",
      doc(p(t("z"), t("a.", "bold", "italic"), t("b", "bold"))),
      "z<strong><em>a.</em>b</strong>",
    ],
    [
      "code inside emphasis, a letter before",
      doc(p(t("a"), { type: "text", text: "c", marks: [{ type: "bold" }, { type: "code" }] })),
      "a<strong>`c`</strong>",
    ],
    ...(
      [
        ["two bullet lists", "bulletList", "bulletList", "- a\n\n\n* b"],
        ["a bullet list and a task list", "bulletList", "taskList", "- a\n\n* [ ] b"],
        ["a task list and a bullet list", "taskList", "bulletList", "- [ ] a\n\n* b"],
        ["two ordered lists", "orderedList", "orderedList", "1. a\n\n\n1) b"],
        ["an ordered list and a bullet list", "orderedList", "bulletList", "1. a\n\n- b"],
      ] as const
    ).map(([name, first, second, written]): [string, JSONContent, string] => [`adjacent lists: ${name}`, doc(list(first, "a"), list(second, "b")), written]),
    [
      "lists apart from an empty task list between them",
      doc(list("bulletList", "a"), { type: "taskList", content: [{ type: "taskItem", attrs: { checked: false }, content: [p()] }] }, list("bulletList", "b")),
      "- a\n\n\n* b",
    ],
    [
      "code holding a fence line gets a longer fence",
      doc({ type: "codeBlock", attrs: { language: "md" }, content: [t("```js\nx\n```")] }),
      "````md\n```js\nx\n```\n````",
    ],
    [
      "a pipe inside a cell is escaped",
      doc({
        type: "table",
        content: [
          { type: "tableRow", content: [{ type: "tableHeader", content: [p(t("h"))] }] },
          { type: "tableRow", content: [{ type: "tableCell", content: [p(t("a|b")), ] }] },
          { type: "tableRow", content: [{ type: "tableCell", content: [p(t("x|y", "code"))] }] },
          { type: "tableRow", content: [{ type: "tableCell", content: [p(t("l"), { type: "hardBreak" }, t("m"))] }] },
        ],
      }),
      "| h |\n| --- |\n| a\\|b |\n| `x\\|y` |\n| l<br>m |",
    ],
    [
      "an image without options",
      doc({ type: "image", attrs: { src: "https://x.example/a.png" } }),
      '<img src="https://x.example/a.png">',
    ],
  ])("%s", (_name, input, expected) => {
    expect(write(input)).toBe(expected);
  });
});

test("a table that does not fit the pipe form is written as HTML and reads back", () => {
  const headless = doc({
    type: "table",
    content: [{ type: "tableRow", content: [{ type: "tableCell", content: [p(t("only | one"))] }] }],
  });
  const written = write(headless);
  expect(written).toMatch(/^<table[^\n]*>\n.*<td[^>]*><p>only \| one<\/p><\/td>.*\n<\/table>$/);
  expect(read(written)).toEqual(full(headless));
});

describe("stored text is read by the dialect's rules", () => {
  test("a paragraph over two lines keeps its line break, shown as a space", () => {
    expect(read("two\nlines")).toEqual(full(doc(p(t("two"), { type: "softBreak" }, t("lines")))));
    expect(reread("two\nlines")).toBe("two\nlines");
    expect(editor.getText()).toBe("two lines");
  });

  test("text written before lists and emphasis took their other forms reads as it always did", () => {
    expect(read("- a\n\n\n- b").content?.map((node) => [node.type, node.content?.length])).toEqual([["bulletList", 2]]);
    expect(read('**"Hi!"**there')).toEqual(full(doc(p(t('**"Hi!"**there')))));
  });

  test("headings of level four to six are kept as written", () => {
    const raw = (source: string): JSONContent => ({ type: "rawBlock", content: [t(source)] });
    expect(read("#### four\n\n###### six")).toEqual(full(doc(raw("#### four"), raw("###### six"))));
  });

  test("an image inside a line of text is lifted out of the paragraph", () => {
    const read1 = read('before <img src="https://x.example/a.png"> after');
    expect(read1.content?.map((node) => node.type)).toEqual(["paragraph", "image", "paragraph"]);
  });

  test("a markdown image's title becomes its caption; embedded data images are dropped", () => {
    expect(read('![alt](https://x.example/a.png "Caption")').content?.[0]).toMatchObject({
      type: "image",
      attrs: { src: "https://x.example/a.png", alt: "alt", title: "Caption", caption: true, align: "center" },
    });
    expect(read('<img src="data:image/png;base64,AAAA">').content?.some((node) => node.type === "image")).toBe(false);
  });

  test("links of any scheme are links, except those that run or embed content", () => {
    const links = (stored: string) => JSON.stringify(read(stored)).match(/"href":"[^"]*"/g) ?? [];
    expect(links("<irc://irc.example/room> [c](matrix:r/room)")).toEqual(['"href":"irc://irc.example/room"', '"href":"matrix:r/room"']);
    expect(links('[x](javascript:alert(1)) <a href="javascript:alert(2)">y</a> [z](data:text/html,hi)')).toEqual([]);
  });

  test("the code language is the first word of the fence's info", () => {
    expect(read("```js extra words\nx\n```").content?.[0]).toMatchObject({ type: "codeBlock", attrs: { language: "js" } });
  });

  test("text alignment is not stored", () => {
    const aligned = doc({ type: "paragraph", attrs: { textAlign: "center" }, content: [t("mid")] });
    expect(read(write(aligned)).content?.[0].attrs?.textAlign).toBeNull();
  });

  test("escaped text reads back as typed", () => {
    const typed = "a < b, *x*, _y_, [z], ~w~, `v`, &copy;, \\";
    expect(read(write(doc(p(t(typed)))))).toEqual(full(doc(p(t(typed)))));
  });
});

describe("HTML blocks never hold an empty line", () => {
  const codeWithGaps: JSONContent = { type: "codeBlock", attrs: { language: null }, content: [t("one\n\n\ntwo")] };

  test.each<[string, JSONContent]>([
    [
      "code in a toggle block",
      doc({
        type: "details",
        attrs: { open: true },
        content: [
          { type: "detailsSummary", content: [t("S")] },
          { type: "detailsContent", content: [codeWithGaps] },
        ],
      }),
    ],
    [
      "code in an HTML table",
      doc({
        type: "table",
        content: [{ type: "tableRow", content: [{ type: "tableCell", content: [codeWithGaps] }] }],
      }),
    ],
    [
      "a toggle block inside a list",
      doc({
        type: "bulletList",
        attrs: { tight: false },
        content: [
          {
            type: "listItem",
            content: [
              p(t("item")),
              {
                type: "details",
                attrs: { open: false },
                content: [
                  { type: "detailsSummary", content: [t("S")] },
                  { type: "detailsContent", content: [codeWithGaps] },
                ],
              },
            ],
          },
        ],
      }),
    ],
  ])("%s reads back whole", (_name, input) => {
    const written = write(input);
    expect(read(written)).toEqual(full(input));
    expect(JSON.stringify(read(written))).toContain("one\\n\\n\\ntwo");
  });
});

describe("finishMarkdown", () => {
  test("removes empty task lines outside fences only", () => {
    const raw = "- [ ] \n- [x]\t\n  - [X]  \n```\n- [ ] \n```\n- [ ] kept\n~~~~\n- [ ]\n~~~\n- [ ]\n~~~~\n- [ ]";
    expect(finishMarkdown(raw)).toBe("```\n- [ ] \n```\n- [ ] kept\n~~~~\n- [ ]\n~~~\n- [ ]\n~~~~");
  });

  test("keeps fences inside lists and quotes closed at the right line", () => {
    expect(finishMarkdown("- item\n  ```\n  - [ ]\n  ```\n- [ ] ")).toBe("- item\n  ```\n  - [ ]\n  ```");
  });
});
