// The printed page's own stylesheet, independent of the application's: every
// rule is explicit, because the application's reset removes the browser's
// default margins, list styles and heading sizes.

const MONO = "ui-monospace, SFMono-Regular, Menlo, Consolas, monospace";

/** The stylesheet with `root` as its root selector ("body" when printed, ".tdl-print-doc" on screen). */
export function printDocCss(root: string): string {
  const r = (selector: string) =>
    selector
      .split(",")
      .map((part) => `${root} ${part.trim()}`)
      .join(", ");
  return [
    `${root} { margin: 48px auto; max-width: 760px; padding: 0 24px; color: #111; background: #fff; font: 16px/1.65 Georgia, serif; }`,
    `${r("h1, h2, h3")} { font-family: Arial, sans-serif; font-weight: 700; color: #111; }`,
    `${r("h1")} { font-size: 32px; line-height: 1.2; margin: 0 0 24px; }`,
    `${r("h2")} { font-size: 23px; line-height: 1.25; margin: 32px 0 12px; }`,
    `${r("h3")} { font-size: 18px; line-height: 1.3; margin: 24px 0 8px; }`,
    `${r("p")} { margin: 0 0 16px; }`,
    `${r("ul, ol")} { margin: 0 0 16px; padding-left: 26px; }`,
    `${r("ul")} { list-style: disc; }`,
    `${r("ol")} { list-style: decimal; }`,
    `${r("li")} { margin: 4px 0; }`,
    `${r("li > p")} { margin: 0; }`,
    `${r("ul[data-type=taskList]")} { list-style: none; padding-left: 4px; }`,
    `${r("ul[data-type=taskList] > li")} { display: flex; gap: 8px; align-items: baseline; }`,
    `${r("strong")} { font-weight: 700; }`,
    `${r("em")} { font-style: italic; }`,
    `${r("a")} { color: inherit; text-decoration: underline; }`,
    `${r("pre")} { margin: 0 0 16px; padding: 16px; background: #f4f4f4; border-radius: 6px; overflow: auto; font: 13px/1.5 ${MONO}; white-space: pre-wrap; }`,
    `${r("code")} { font-family: ${MONO}; font-size: 0.92em; }`,
    `${r("pre code")} { font-size: inherit; }`,
    `${r("blockquote")} { margin: 0 0 16px; padding-left: 18px; border-left: 3px solid #ddd; color: #555; font-style: italic; }`,
    `${r("table")} { border-collapse: collapse; margin: 0 0 16px; }`,
    `${r("th, td")} { border: 1px solid #ccc; padding: 4px 8px; text-align: left; vertical-align: top; }`,
    `${r("th")} { font-weight: 700; }`,
    `${r("hr")} { border: 0; border-top: 1px solid #ccc; margin: 24px 0; }`,
    `${r("details")} { margin: 0 0 16px; }`,
    `${r("summary")} { font-weight: 700; margin-bottom: 8px; }`,
    `${r("mark")} { background: #fff3a3; color: inherit; }`,
    `${r("s")} { text-decoration: line-through; }`,
    `${r("u")} { text-decoration: underline; }`,
    `${r("sub")} { vertical-align: sub; font-size: 0.8em; }`,
    `${r("sup")} { vertical-align: super; font-size: 0.8em; }`,
    `${r("div[data-type=block-math]")} { margin: 0 0 16px; text-align: center; }`,
  ].join("\n");
}
