// The text a piece of markdown says: what titles, previews and file names are
// made of. Escapes and character references come out as the characters they
// stand for, emphasis and link syntax go, inline HTML tags go (their text
// stays). Reading a markdown file's text as a note: a leading level-one
// heading becomes the title and leaves the body.

import MarkdownIt, { type Token } from "markdown-it";

// The notes' dialect: CommonMark with inline and block HTML.
const reader = new MarkdownIt("commonmark", { html: true });

function inlineTokensText(tokens: readonly Token[] | null): string {
  let out = "";
  for (const token of tokens ?? []) {
    if (token.type === "text" || token.type === "code_inline") out += token.content;
    else if (token.type === "softbreak" || token.type === "hardbreak") out += " ";
  }
  return out;
}

/** The text of one line or paragraph of inline markdown. */
export function markdownInlineText(markdown: string): string {
  const [paragraph] = reader.parseInline(markdown ?? "", {});
  return inlineTokensText(paragraph?.children ?? null);
}

/** The text of a markdown document: each block's text, separated by a space; code as written; pictures leave nothing. */
export function markdownPlainText(markdown: string): string {
  const parts: string[] = [];
  for (const token of reader.parse(markdown ?? "", {})) {
    if (token.type === "inline") parts.push(inlineTokensText(token.children));
    else if (token.type === "fence" || token.type === "code_block") parts.push(token.content);
    else if (token.type === "html_block") parts.push(markdownInlineText(token.content));
  }
  return parts.join(" ");
}

const HEADING_CLOSE = /\s+#+\s*$/;

/** The text of an ATX heading's content (the part after "# "), without a closing run of "#". */
export function headingText(content: string): string {
  return markdownInlineText(content.replace(HEADING_CLOSE, "")).trim();
}

export interface HeadingSplit {
  /** The heading's text, or null when the text does not start with a level-one heading. */
  title: string | null;
  body: string;
}

/** Drops one byte-order mark, turns CRLF into LF, then looks past blank lines for "# Title". */
export function splitHeadingTitle(text: string): HeadingSplit {
  const normalised = (text.startsWith("\uFEFF") ? text.slice(1) : text).replace(/\r\n/g, "\n");
  const lines = normalised.split("\n");
  let first = 0;
  while (first < lines.length && lines[first].trim() === "") first++;
  const heading = first < lines.length ? /^#\s+(.+)$/.exec(lines[first]) : null;
  const title = heading ? headingText(heading[1]) : "";
  if (!title) return { title: null, body: normalised };
  return { title, body: lines.slice(first + 1).join("\n").replace(/^\n+/, "") };
}

/** The last part of a path, either separator. */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}
