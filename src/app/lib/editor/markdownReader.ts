// How stored markdown is read into the editor: markdown-it (CommonMark with
// tables and strike-through, raw HTML, bare addresses as links, task lists)
// renders HTML, which the schema's HTML rules read. What the schema has no
// node for is handed over as raw source (see rawMarkdown.ts), and a soft line
// break inside a paragraph as a node of its own, so nothing is lost between
// reading and writing.
import type { Editor } from "@tiptap/core";
import MarkdownIt from "markdown-it";
import type StateBlock from "markdown-it/lib/rules_block/state_block.mjs";
import type StateCore from "markdown-it/lib/rules_core/state_core.mjs";
import type StateInline from "markdown-it/lib/rules_inline/state_inline.mjs";
import type Token from "markdown-it/lib/token.mjs";
import taskLists from "markdown-it-task-lists";

const RAW_BLOCK = "tdl_raw_block";
const RAW_INLINE = "tdl_raw_inline";

type BlockRule = (state: StateBlock, startLine: number, endLine: number, silent: boolean) => boolean;
type InlineRule = (state: StateInline, silent: boolean) => boolean;

function ruleOf<T>(ruler: unknown, name: string): T {
  const rules = (ruler as { __rules__: { name: string; fn: T }[] }).__rules__;
  const rule = rules.find((entry) => entry.name === name);
  if (!rule) throw new Error(`markdown-it has no rule "${name}"`);
  return rule.fn;
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// ---------------------------------------------------------------------------
// Raw blocks

/** Replaces what the block rule just read (from `first` on) with its lines as written. */
function keepLines(state: StateBlock, first: number, startLine: number): void {
  state.tokens.length = first;
  const token = state.push(RAW_BLOCK, "", 0);
  token.content = state.getLines(startLine, state.line, state.blkIndent, false);
  token.map = [startLine, state.line];
  token.block = true;
}

/** Headings deeper than the document's three levels are kept as written. */
function keepDeepHeadings(heading: BlockRule): BlockRule {
  return (state, startLine, endLine, silent) => {
    const first = state.tokens.length;
    if (!heading(state, startLine, endLine, silent)) return false;
    const open = state.tokens[first];
    if (!silent && open && /^h[4-6]$/.test(open.tag)) keepLines(state, first, startLine);
    return true;
  };
}

/** Reference definitions (and footnote texts written like them) are kept; the links that use them still resolve. */
function keepReferences(reference: BlockRule): BlockRule {
  return (state, startLine, endLine, silent) => {
    const first = state.tokens.length;
    if (!reference(state, startLine, endLine, silent)) return false;
    if (silent) return true;
    // Definitions on consecutive lines stay one block.
    const previous = state.tokens[first - 1];
    if (previous?.meta?.reference && previous.map?.[1] === startLine) {
      previous.content += "\n" + state.getLines(startLine, state.line, state.blkIndent, false);
      previous.map[1] = state.line;
      return true;
    }
    keepLines(state, first, startLine);
    state.tokens[state.tokens.length - 1].meta = { reference: true };
    return true;
  };
}

const OWN_IMAGE_ATTRIBUTES = new Set(["src", "alt", "title", "style", "width", "data-align", "data-caption"]);

/**
 * Whether an HTML block is one of the editor's own forms (an image, a toggle
 * block, a table, audio, an embed, block math), which the schema reads whole.
 * Any other HTML is kept as written.
 */
export function isOwnHtmlBlock(html: string): boolean {
  if (/<!--|<\?|<!\[CDATA\[/.test(html)) return false;
  const template = document.createElement("template");
  template.innerHTML = html;
  const nodes = Array.from(template.content.childNodes).filter(
    (node) => !(node.nodeType === Node.TEXT_NODE && !node.textContent?.trim()),
  );
  if (nodes.length !== 1 || !(nodes[0] instanceof Element)) return false;
  const element = nodes[0];
  switch (element.localName) {
    case "img":
      return Array.from(element.attributes).every((attribute) => OWN_IMAGE_ATTRIBUTES.has(attribute.name));
    case "details":
      return element.classList.contains("tdl-details");
    case "table":
      return !!element.querySelector(":scope > colgroup");
    case "audio":
      return true;
    case "div":
      return element.hasAttribute("data-youtube-video") || element.getAttribute("data-type") === "block-math";
    default:
      return false;
  }
}

function keepForeignHtml(htmlBlock: BlockRule): BlockRule {
  return (state, startLine, endLine, silent) => {
    const first = state.tokens.length;
    if (!htmlBlock(state, startLine, endLine, silent)) return false;
    const token = state.tokens[first];
    if (!silent && token && !isOwnHtmlBlock(token.content)) {
      token.type = RAW_BLOCK;
      token.content = token.content.replace(/\n$/, "");
    }
    return true;
  };
}

function lineText(state: StateBlock, line: number): string {
  return state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
}

/**
 * Front matter: a "---" first line, a non-blank line after it, and a closing
 * "---" or "..." line. (The editor writes a rule at the start followed by a
 * blank line, so its own notes never read as front matter.)
 */
const frontMatter: BlockRule = (state, startLine, endLine, silent) => {
  if (startLine !== 0 || state.blkIndent !== 0 || state.bMarks[0] !== 0 || state.src.slice(0, state.eMarks[0]) !== "---") {
    return false;
  }
  if (endLine < 2 || state.isEmpty(1)) return false;
  let close = 1;
  while (close < endLine && !/^(---|\.\.\.)$/.test(lineText(state, close))) close++;
  if (close >= endLine) return false;
  if (silent) return true;
  state.line = close + 1;
  keepLines(state, state.tokens.length, startLine);
  return true;
};

// ---------------------------------------------------------------------------
// Raw inline pieces

/** Links and images keep the source they were read from, so one the schema cannot hold is kept as written. */
function withSource(rule: InlineRule, type: string): InlineRule {
  return (state, silent) => {
    const start = state.pos;
    const first = state.tokens.length;
    if (!rule(state, silent)) return false;
    // Text waiting before the link is pushed first.
    const token = state.tokens.slice(first).find((pushed) => pushed.type === type);
    if (!silent && token) token.meta = { ...token.meta, source: state.src.slice(start, state.pos) };
    return true;
  };
}

/** Inline HTML the schema reads as one of its marks or nodes; any other tag is kept as written. */
function isOwnInlineTag(name: string, tag: string): boolean {
  switch (name) {
    case "u":
    case "sub":
    case "sup":
    case "s":
    case "strong":
    case "em":
      return /^<\/?[a-z]+\s*>$/i.test(tag);
    case "mark":
      return /^<mark(\s+(data-color|style)="[^"]*")*\s*>$/i.test(tag);
    case "span":
      return /\b(data-latex|data-origin)=/.test(tag) || /^<span\s+style="color:[^"]*"\s*>$/i.test(tag);
    case "img":
      // An image the schema can hold; one with other attributes (align, height) is kept as written.
      return Array.from(tag.matchAll(/\s([a-zA-Z][\w:-]*)\s*(?==|\s|\/?>)/g), (m) => m[1].toLowerCase()).every((name) =>
        OWN_IMAGE_ATTRIBUTES.has(name),
      );
    case "input":
      // The checkbox the task-list plugin puts into a task item.
      return /\bclass="task-list-item-checkbox"/.test(tag);
    default:
      return false;
  }
}

function rawInline(state: StateCore, source: string): Token {
  const token = new state.Token(RAW_INLINE, "", 0);
  token.content = source;
  return token;
}

/** Whether `token` is all a line holds, apart from blank text. */
function alone(children: Token[], token: Token): boolean {
  return children.every((child) => child === token || (child.type === "text" && !child.content.trim()));
}

/** The index of the link_close that ends the link opened at `open`. */
function linkEnd(children: Token[], open: number): number {
  let depth = 0;
  for (let i = open; i < children.length; i++) {
    if (children[i].type === "link_open") depth++;
    if (children[i].type === "link_close" && --depth === 0) return i;
  }
  return children.length - 1;
}

/**
 * Keeps raw what the schema cannot hold in one line's tokens. In a table
 * cell or a heading (`oneLine`) a "<br>" is a hard break, as the editor writes
 * breaks there; anywhere else it is kept as written.
 */
function keepInline(children: Token[], state: StateCore, oneLine: boolean): Token[] {
  // A block written as HTML inside a list or quote stands on one line, read as a paragraph of HTML.
  if (children.some((child) => child.type === "html_inline") && children.every((child) => child.type === "html_inline" || child.type === "text")) {
    if (isOwnHtmlBlock(children.map((child) => child.content).join(""))) return children;
  }
  const out: Token[] = [];
  // For each HTML element name, whether each open element of it is kept raw.
  const open = new Map<string, boolean[]>();
  const insideRaw = (name: string) => (open.get(name) ?? []).some(Boolean);
  for (let i = 0; i < children.length; i++) {
    const token = children[i];
    if (token.type === "link_open" && token.meta?.source) {
      const end = linkEnd(children, i);
      // An image inside a link: the document's images are blocks, so the link is kept as written.
      const inside = children.slice(i + 1, end);
      if (inside.some((child) => child.type === "image" || (child.type === "html_inline" && /^<img\b/i.test(child.content)))) {
        out.push(rawInline(state, token.meta.source));
        i = end;
        continue;
      }
    }
    // An image among other text, in a heading or a table cell: the document's images are blocks, so it is kept as written.
    if (token.type === "image" && token.meta?.source && (oneLine || !alone(children, token))) {
      out.push(rawInline(state, token.meta.source));
      continue;
    }
    if (token.type === "html_inline") {
      const tag = token.content;
      const name = /^<\/?([a-zA-Z][\w-]*)/.exec(tag)?.[1]?.toLowerCase();
      if (!name) {
        out.push(rawInline(state, tag));
        continue;
      }
      const stack = open.get(name) ?? [];
      open.set(name, stack);
      let raw: boolean;
      if (tag.startsWith("</")) {
        raw = stack.length ? (stack.pop() as boolean) : true;
      } else {
        raw = name === "br" ? !oneLine : !isOwnInlineTag(name, tag) || (name === "img" && (insideRaw("a") || oneLine));
        if (!/\/>$/.test(tag) && !["img", "br", "hr", "wbr", "input"].includes(name)) stack.push(raw);
      }
      if (raw) {
        out.push(rawInline(state, tag));
        continue;
      }
    }
    out.push(token);
  }
  return out;
}

function keepRawInline(state: StateCore): void {
  state.tokens.forEach((token, i) => {
    if (token.type !== "inline" || !token.children) return;
    const oneLine = /^(th|td|heading)_open$/.test(state.tokens[i - 1]?.type ?? "");
    token.children = keepInline(token.children, state, oneLine);
  });
}

// ---------------------------------------------------------------------------
// The markdown-it instance

/** markdown-it as the notes' dialect reads it, with what the schema cannot hold marked as raw. */
export function createDialectMarkdownIt(): MarkdownIt {
  const md = new MarkdownIt({ html: true, linkify: true, breaks: false });
  md.use(taskLists);
  md.block.ruler.at("heading", keepDeepHeadings(ruleOf<BlockRule>(md.block.ruler, "heading")), {
    alt: ["paragraph", "reference", "blockquote"],
  });
  md.block.ruler.at("reference", keepReferences(ruleOf<BlockRule>(md.block.ruler, "reference")));
  md.block.ruler.at("html_block", keepForeignHtml(ruleOf<BlockRule>(md.block.ruler, "html_block")), {
    alt: ["paragraph", "reference", "blockquote"],
  });
  md.block.ruler.before("table", "tdl_front_matter", frontMatter);
  md.inline.ruler.at("link", withSource(ruleOf<InlineRule>(md.inline.ruler, "link"), "link_open"));
  md.inline.ruler.at("image", withSource(ruleOf<InlineRule>(md.inline.ruler, "image"), "image"));
  // After bare addresses are linked (which looks at HTML links), before task items are found.
  md.core.ruler.after("linkify", "tdl_raw_inline", keepRawInline);

  const rules = md.renderer.rules;
  // Raw source renders as what it is; the reader reads it as source (below).
  rules[RAW_BLOCK] = (tokens, i) => tokens[i].content + "\n";
  rules[RAW_INLINE] = (tokens, i) => tokens[i].content;
  return md;
}

/**
 * How a link refers to its definition, from its source: "[label]" or "[]"
 * after the text, "" for the short form; null for an inline link.
 */
function referenceForm(source: unknown): string | null {
  if (typeof source !== "string" || !source.startsWith("[") || source.endsWith(")")) return null;
  return /\](\[[^\]]*\])$/.exec(source)?.[1] ?? "";
}

/** The renderer for reading into the schema: no line ends between elements, soft breaks as nodes. */
function createReadingMarkdownIt(): MarkdownIt {
  const md = createDialectMarkdownIt();
  const rules = md.renderer.rules;
  rules[RAW_BLOCK] = (tokens, i) => `<pre data-raw-block="">${escapeHtml(tokens[i].content)}</pre>`;
  const withoutLineEnd =
    <A extends unknown[]>(render: (...args: A) => string) =>
    (...args: A) => {
      const rendered = render(...args);
      return rendered.endsWith("\n") ? rendered.slice(0, -1) : rendered;
    };
  rules.softbreak = () => '<span data-soft-break=""></span>';
  // A line-break element kept as written is read like any other raw piece, keeping the space after it.
  rules[RAW_INLINE] = (tokens, i) => `<span data-raw-inline="${escapeHtml(tokens[i].content)}"></span>`;
  // Bare addresses and markdown images remember that form, to be written in it again.
  rules.link_open = (tokens, i, options, _env, self) => {
    const token = tokens[i];
    if (token.markup === "linkify") token.attrSet("data-bare", "");
    const reference = referenceForm(token.meta?.source);
    if (reference !== null) token.attrSet("data-reference", reference);
    return self.renderToken(tokens, i, options);
  };
  const image = rules.image!;
  rules.image = (tokens, i, options, env, self) => {
    tokens[i].attrSet("data-markdown", "");
    return image(tokens, i, options, env, self);
  };
  rules.hardbreak = withoutLineEnd(rules.hardbreak!);
  rules.fence = withoutLineEnd(rules.fence!);
  rules.code_block = withoutLineEnd(rules.code_block!);
  md.renderer.renderToken = withoutLineEnd(md.renderer.renderToken.bind(md.renderer));
  return md;
}

// ---------------------------------------------------------------------------
// From HTML to what the schema reads

function bodyOf(html: string): HTMLElement {
  // Parsed as the inside of a body, so an unclosed element ends at the end of
  // the text rather than taking in a closing tag of a wrapper.
  const body = new DOMParser().parseFromString("<!DOCTYPE html><body></body>", "text/html").body;
  body.innerHTML = html;
  return body;
}

/** Moves `element` out of its parent, splitting the parent around it. */
function liftOut(element: Element): void {
  const parent = element.parentElement as HTMLElement;
  const before = parent.cloneNode() as HTMLElement;
  while (parent.firstChild && parent.firstChild !== element) before.appendChild(parent.firstChild);
  if (before.childNodes.length) parent.before(before);
  parent.before(element);
  if (!parent.childNodes.length) parent.remove();
}

function unwrap(element: Element): void {
  element.replaceWith(...Array.from(element.childNodes));
}

/** A list item that starts with another block (code, a quote) gets the empty first paragraph the schema asks for. */
function openListItems(body: HTMLElement): void {
  body.querySelectorAll("li").forEach((item) => {
    const first = item.firstChild;
    if (first instanceof Element && first.matches(BLOCK_TAGS)) item.prepend(item.ownerDocument.createElement("p"));
  });
}

/** The markup of task lists, items and code as the schema's rules read it. */
function markTaskListsAndCode(body: HTMLElement): void {
  body.querySelectorAll(".contains-task-list").forEach((list) => list.setAttribute("data-type", "taskList"));
  body.querySelectorAll(".task-list-item").forEach((item) => {
    const input = item.querySelector("input");
    item.setAttribute("data-type", "taskItem");
    if (input) {
      item.setAttribute("data-checked", String(input.checked));
      input.remove();
    }
  });
  // markdown-it ends code with a line end of its own; the code's text stops before it.
  body.querySelectorAll("pre > code").forEach((code) => {
    const last = code.lastChild;
    if (last?.nodeType === Node.TEXT_NODE && last.textContent?.endsWith("\n")) last.textContent = last.textContent.slice(0, -1);
  });
}

const BLOCK_TAGS = "pre, blockquote, h1, h2, h3, h4, h5, h6, ul, ol, table, hr, div, details";

interface ParseHooks {
  updateDOM?: (element: HTMLElement) => void;
}

export class DialectReader {
  private readonly md = createReadingMarkdownIt();

  constructor(private readonly editor: Editor) {}

  parse(content: unknown, { inline = false }: { inline?: boolean } = {}): unknown {
    if (typeof content !== "string") return content;
    const body = bodyOf(this.md.render(content));
    markTaskListsAndCode(body);
    for (const extension of this.editor.extensionManager.extensions) {
      const hooks = (extension.storage as { markdown?: { parse?: ParseHooks } } | undefined)?.markdown?.parse;
      hooks?.updateDOM?.call({ editor: this.editor, options: extension.options }, body);
    }
    // After the hooks: list tightness is read from the lists as markdown-it wrote them.
    openListItems(body);
    this.liftBlocks(body);
    if (inline) this.unwrapInline(body, content);
    return body.innerHTML;
  }

  /** A block element that markdown-it left inside a paragraph (an image in a line of text) is lifted out. */
  private liftBlocks(body: HTMLElement): void {
    const selector = Object.values(this.editor.schema.nodes)
      .filter((type) => type.isBlock)
      .flatMap((type) => type.spec.parseDOM?.map((rule) => ("tag" in rule ? rule.tag : undefined)) ?? [])
      .filter(Boolean)
      .join(",");
    if (!selector) return;
    body.querySelectorAll(selector).forEach((element) => {
      if (element.parentElement?.matches("p")) liftOut(element);
    });
  }

  /** Text inserted into a line: its one paragraph is unwrapped, keeping the text's own spaces at either end. */
  private unwrapInline(body: HTMLElement, content: string): void {
    const first = body.firstElementChild;
    if (!first?.matches("p")) return;
    const startSpaces = /^\s+/.exec(content)?.[0] ?? "";
    const endSpaces = first.nextElementSibling ? "" : (/\s+$/.exec(content)?.[0] ?? "");
    if (/^\n\n/.test(content)) {
      first.append(endSpaces);
      return;
    }
    unwrap(first);
    body.prepend(startSpaces);
    body.append(endSpaces);
  }
}
