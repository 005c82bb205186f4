import { describe, expect, it } from "vitest";
import { cardDateLabel, cardImages, leadingChecklist, makePreview } from "./notePreview";

describe("makePreview", () => {
  it("keeps words, link text, code text and bold text; drops images and markup", () => {
    expect(makePreview("Hello ![alt](a.png) world [link](http://x) `code` **bold**")).toBe(
      "Hello world link code bold",
    );
  });
  it("strips HTML and headings, collapses space and cuts at 180 characters", () => {
    expect(makePreview("# Title\n\n<u>under</u>\n> quote")).toBe("Title under quote");
    expect(makePreview("x".repeat(300))).toHaveLength(180);
  });
  it("shows the text escapes and character references stand for", () => {
    expect(makePreview("Plan \\[draft\\] for Q3 &lt;v2&gt; & co_op\n\n\\*not bold\\* 2 \\< 3")).toBe(
      "Plan [draft] for Q3 <v2> & co_op *not bold* 2 < 3",
    );
  });
  it("reads a long body only as far as the preview needs, and a cut picture leaves no trace", () => {
    const picture = `![](data:image/png;base64,${"A".repeat(50_000)})`;
    expect(makePreview(`Intro\n\n${picture}\n\n${"word ".repeat(100_000)}`)).toBe(`Intro ${"word ".repeat(34)}word`);
    expect(makePreview(`${"line\n".repeat(400)}${picture} end`)).toBe("line ".repeat(36));
  });
});

describe("leadingChecklist", () => {
  it.each([
    ["a loose task list", "- [ ] open\n\n- [x] done", [{ text: "open", checked: false }, { text: "done", checked: true }]],
    ["escaped items back to back", "\\- \\[ \\] one \\- \\[x\\] two", [{ text: "one", checked: false }, { text: "two", checked: true }]],
    ["a following paragraph", "- [ ] task\n\nmore words", [{ text: "task more words", checked: false }]],
    ["an HTML task list", '<ul data-type="taskList"><li data-checked="true"><p>Done <b>it</b></p></li><li data-checked="false">Next</li></ul>', [{ text: "Done it", checked: true }, { text: "Next", checked: false }]],
    ["an empty item", "- [ ] ", null],
    ["escaped text in items", "- [ ] Buy \\[2\\] eggs &amp; ham_hock\n- [x] a &lt;b&gt;", [{ text: "Buy [2] eggs & ham_hock", checked: false }, { text: "a <b>", checked: true }]],
  ])("reads %s", (_name, body, items) => {
    const found = leadingChecklist(body);
    if (items === null) expect(found?.[0]?.text ?? null).toBeFalsy();
    else expect(found).toEqual(items);
  });
  it("gives none when text precedes the first marker, or for empty content", () => {
    expect(leadingChecklist("Intro line\n- [ ] task")).toBeNull();
    expect(leadingChecklist("")).toBeNull();
    expect(leadingChecklist("   \n ")).toBeNull();
  });
});

describe("cardImages", () => {
  it("puts the thumbnail first, keeps each picture once and at most two", () => {
    const content = '![a](one.png "title") text <img src="two.png"> ![b](one.png) ![c](three.png)';
    expect(cardImages({ content, thumbnailUrl: "one.png" })).toEqual(["one.png", "three.png"]);
    expect(cardImages({ content: '<img alt="x" src="h.png">', thumbnailUrl: null })).toEqual(["h.png"]);
  });
});

describe("cardDateLabel", () => {
  const now = new Date(2026, 11, 15, 9, 0);
  it.each([
    [new Date(2026, 11, 15, 0, 5), "Today"],
    [new Date(2026, 11, 14, 23, 59), "Yesterday"],
    [new Date(2026, 10, 3, 12, 0), "3 Nov"],
  ])("%s reads %s", (date, label) => {
    expect(cardDateLabel(date.toISOString(), now)).toBe(label);
  });
});
