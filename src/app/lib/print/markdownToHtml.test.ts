// @vitest-environment jsdom
// The printed page means what the editor shows, and nothing in a note runs on it.
import { describe, expect, test } from "vitest";
import { markdownToHtml } from "./markdownToHtml";
import { noteHtml } from "./noteHtml";
import { noteMarkdown } from "./noteMarkdown";

function page(markdown: string): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = markdownToHtml(markdown);
  return root;
}

describe("the page reads the notes' markdown as the editor does", () => {
  test.each([
    ["heading levels", "# One\n\n## Two\n\n### Three", (p: HTMLElement) => p.querySelectorAll("h1, h2, h3").length === 3],
    ["bold, italic, code", "**b** *i* `c`", (p: HTMLElement) => !!p.querySelector("p strong") && !!p.querySelector("p em") && !!p.querySelector("p code")],
    ["backslash escapes show their character", "a \\*not italic\\* b", (p: HTMLElement) => p.textContent === "a *not italic* b" && !p.querySelector("em")],
    ["character references show their character", "caf&eacute; &amp; &#169;", (p: HTMLElement) => p.textContent === "café & ©"],
    ["a hard break's backslash does not show", "one\\\ntwo", (p: HTMLElement) => !p.textContent?.includes("\\") && !!p.querySelector("br")],
    ["a code block keeps a line's last backslash", "```\nx \\\n```", (p: HTMLElement) => p.querySelector("pre code")?.textContent === "x \\"],
    ["an unclosed fence is still code", "text\n\n```\nlet a = 1", (p: HTMLElement) => p.querySelector("pre code")?.textContent === "let a = 1"],
    ["inline HTML marks", "<mark>hi</mark> <u>under</u> <sub>2</sub>", (p: HTMLElement) => !!p.querySelector("mark") && !!p.querySelector("u") && !!p.querySelector("sub")],
    ["task items as read-only boxes", "- [ ] open\n- [x] done", (p: HTMLElement) => {
      const boxes = [...p.querySelectorAll<HTMLInputElement>("li input[type=checkbox]")];
      return boxes.length === 2 && boxes.every((b) => b.disabled) && !boxes[0].hasAttribute("checked") && boxes[1].hasAttribute("checked");
    }],
    ["lists and quotes", "- a\n- b\n\n1. one\n\n> said", (p: HTMLElement) => p.querySelectorAll("ul li").length === 2 && !!p.querySelector("ol li") && p.querySelector("blockquote")?.textContent === "said"],
    ["tables", "| a | b |\n|---|---|\n| 1 | 2 |", (p: HTMLElement) => p.querySelectorAll("td").length === 2],
    ["links open in a new window", "[site](https://example.com)", (p: HTMLElement) => {
      const a = p.querySelector("a");
      return a?.getAttribute("href") === "https://example.com" && a.target === "_blank" && a.rel === "noopener noreferrer";
    }],
  ])("%s", (_name, markdown, holds) => {
    expect(holds(page(markdown)), page(markdown).innerHTML).toBe(true);
  });

  test("an image is a figure of the editor's width and alignment, captioned unless the caption is hidden", () => {
    const p = page('<img src="a.png" title="Shown" style="width: 40%" data-align="right">\n\n<img src="b.png" title="Hidden" data-caption="off">');
    const [shown, hidden] = [...p.querySelectorAll("figure")];
    expect(shown.style.width).toBe("40%");
    expect(shown.style.margin).toBe("1em 0px 1em auto");
    expect(shown.querySelector("figcaption")?.textContent).toBe("Shown");
    expect(shown.querySelector("img")?.getAttribute("src")).toBe("a.png");
    expect(hidden.style.width).toBe("100%");
    expect(hidden.querySelector("figcaption")).toBeNull();
  });

  test("a YouTube embed is made anew from its video id, with the player's controls on", () => {
    const p = page('<div data-youtube-video><iframe src="https://www.youtube.com/embed/abcDEF12345?controls=0" title="Talk"></iframe></div>');
    const frames = p.querySelectorAll("iframe");
    expect(frames).toHaveLength(1);
    expect(frames[0].getAttribute("src")).toBe("https://www.youtube.com/embed/abcDEF12345?controls=1");
    expect(frames[0].closest("figure")?.querySelector("figcaption")?.textContent).toBe("Talk");
  });

  test("toggles print open and math is typeset", () => {
    const toggle = page('<details class="tdl-details"><summary>More</summary><div data-type="detailsContent"><p>inside</p></div></details>');
    expect(toggle.querySelector("details")?.hasAttribute("open")).toBe(true);
    expect(toggle.textContent).toContain("inside");
    const math = page('<div data-type="block-math" data-latex="x^2"></div>');
    expect(math.querySelector("math")).not.toBeNull();
  });
});

describe("nothing in a note runs or survives on the page", () => {
  test.each([
    ["a script block", "<script>window.ran = 1</script>\n\nafter"],
    ["an event handler on an image", '<img src="a.png" onerror="window.ran = 1">'],
    ["an event handler inline", 'text <b onclick="window.ran = 1">bold</b>'],
    ["a script address", "[click](javascript:window.ran=1)"],
    ["a script address in HTML", '<a href="javascript:window.ran=1">click</a>'],
    ["a frame of another host", '<iframe src="https://evil.example/x"></iframe>'],
    ["an embed of another host", '<div data-youtube-video><iframe src="https://evil.example/embed/abcDEF12345"></iframe></div>'],
    ["a style or object element", '<style>body{display:none}</style><object data="x.swf"></object>'],
  ])("%s", (_name, markdown) => {
    const html = markdownToHtml(markdown);
    expect(html).not.toMatch(/<script|<style|<object|\son\w+=|href="\s*javascript:|<iframe(?![^>]*src="https:\/\/www\.youtube\.com\/)/i);
  });

  test("an image carrying an event handler still shows, without it", () => {
    const p = page('<img src="a.png" onerror="window.ran = 1">');
    expect(p.querySelector("figure img")?.getAttribute("src")).toBe("a.png");
  });
});

test("the printable note: title heading, authorship removed, escaped title, own styles, nothing runs", () => {
  expect(noteMarkdown("T", 'a <span data-origin="ai">said</span> b')).toBe("# T\n\na said b");
  expect(noteMarkdown("*C* 1.", "")).toBe("# \\*C\\* 1\\.\n\n");
  const html = noteHtml({ title: "A <b> & C", body: "Hello" });
  expect(html).toContain("<title>A &lt;b&gt; &amp; C</title>");
  expect(html).toContain("body { margin: 48px auto;");
  expect(html).toMatch(/Content-Security-Policy" content="default-src 'none'/);
  expect(html).toContain("<h1>A &lt;b&gt; &amp; C</h1>");
});
