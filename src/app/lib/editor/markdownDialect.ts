// How note bodies are written as markdown: prosemirror-markdown's serializer
// with the rules of the stored dialect. Reading is the markdown extension's
// (markdown-it, then the schema's HTML rules).
import { DOMSerializer, type Mark, type Node as PMNode, type Schema } from "@tiptap/pm/model";
import { defaultMarkdownSerializer, MarkdownSerializer, type MarkdownSerializerState } from "prosemirror-markdown";
import { runCachedWriter } from "./blockRuns";
import { allEscaped, holdsChoiceMarks, leastEscaped, markEscapes, referencesOf } from "./leastEscapes";

type DialectState = MarkdownSerializerState & {
  out: string;
  /** The prefix of every line of the block being written (a quote's "> ", a list item's indent). */
  delim: string;
  atBlockStart: boolean;
  inTable?: boolean;
  inTightList: boolean;
  inAutolink?: boolean;
  inBareLink?: boolean;
  /** Every escape taken, for text whose reading cannot be checked. */
  escapeAll?: boolean;
  /** The block written last, until the space after it is written. */
  closed: PMNode | null;
  flushClose(size?: number): void;
  options: { listRun?: number };
};
type NodeWriter = (state: DialectState, node: PMNode, parent: PMNode, index: number) => void;
type MarkWriter = MarkdownSerializer["marks"][string];

// ---------------------------------------------------------------------------
// Text

const HTML_SPECIALS: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

/** Escapes a value for an HTML attribute written by hand. */
function escapeAttribute(value: string): string {
  return value.replace(/[&<>"]/g, (c) => HTML_SPECIALS[c]);
}

/** The reference definitions of the document being written, by label: links may use them. */
let references: Record<string, unknown> = {};

/**
 * Plain text as markdown. Every escape it might need is marked; the block
 * that holds the text settles them once its line is written (settleEscapes).
 * Inside an autolink the address is written as it is.
 */
const writeText: NodeWriter = (state, node) => {
  const text = node.text ?? "";
  if (state.inAutolink) {
    state.text(text, false);
    return;
  }
  // After a hard or soft break the text starts a new line, where block syntax counts too.
  const startOfLine = state.atBlockStart || state.out.endsWith("\n");
  const marked = markEscapes(text, startOfLine);
  state.text(state.escapeAll ? allEscaped(marked) : marked, false);
};

/**
 * Writes a line (or a paragraph's lines) of inline content with only the
 * escapes that change how it reads. `context` puts the text where it stands.
 */
function settleEscapes(state: DialectState, node: PMNode, context: (text: string) => string, write: () => void): void {
  if (!node.childCount) {
    write();
    return;
  }
  // Text that holds the marks of the escape choices is escaped in full.
  const sources: string[] = [];
  node.descendants((child) => void sources.push(child.text ?? String(child.attrs.source ?? "")));
  if (holdsChoiceMarks(sources.join(""))) {
    state.escapeAll = true;
    write();
    state.escapeAll = false;
    return;
  }
  state.write();
  const start = state.out.length;
  write();
  const written = state.out.slice(start);
  const delim = state.delim;
  const lines = written.split("\n").map((line, i) => (i && line.startsWith(delim) ? line.slice(delim.length) : line));
  const settled = leastEscaped(lines.join("\n"), context, references);
  state.out = state.out.slice(0, start) + settled.split("\n").join("\n" + delim);
}

const INTERRUPTING = new Set(["blockquote", "codeBlock", "heading"]);

/**
 * Whether `next` can stand on the line right after `previous` and still read
 * as a block of its own: a quote, fenced code or a heading after a paragraph,
 * a paragraph after code or a heading, code or a heading after a quote,
 * anything beside a raw block (which stood that way when read). A paragraph
 * never follows a quote or a list so: their last paragraph would take it in.
 */
function standsAgainst(previous: PMNode, next: PMNode): boolean {
  const before = previous.type.name;
  const after = next.type.name;
  if (before === "rawBlock" || after === "rawBlock") return true;
  if (INTERRUPTING.has(after)) {
    // Two quotes on adjacent lines would read as one.
    return before === "blockquote" ? after !== "blockquote" : before === "paragraph" || before === "heading" || before === "codeBlock";
  }
  return after === "paragraph" && (before === "heading" || before === "codeBlock");
}

/** Inside a tight list such blocks stand on adjacent lines: a blank line would make the list loose. */
function closeInTightItem(state: DialectState, node: PMNode): void {
  if (state.inTightList && state.closed && standsAgainst(state.closed, node)) state.flushClose(1);
}

/** Lines kept as written, each behind the prefixes of the blocks around it. */
const writeRawBlock: NodeWriter = (state, node) => {
  closeInTightItem(state, node);
  node.textContent.split("\n").forEach((line, i) => {
    if (i) state.out += "\n";
    if (line) state.write(line);
    else if (state.delim) state.out += state.delim.trimEnd();
  });
  state.closeBlock(node);
};

const writeRawInline: NodeWriter = (state, node) => {
  state.text(String(node.attrs.source), false);
};

/**
 * A soft break is written as the line break it was read from; where a line
 * break cannot stand (a heading, a table cell, either end of a line, next to
 * another break) it is a space, or nothing.
 */
const writeSoftBreak: NodeWriter = (state, _node, parent, index) => {
  const before = index > 0 ? parent.child(index - 1) : null;
  const after = index + 1 < parent.childCount ? parent.child(index + 1) : null;
  if (!before || !after || before.type.name.endsWith("Break") || after.type.name.endsWith("Break")) return;
  if (state.inTable || parent.type.name === "heading") state.write(" ");
  else state.text("\n", false);
};

/** Where a paragraph's first line stands: right after a list item's marker, or a task item's box. */
function paragraphContext(parent: PMNode, index: number): (text: string) => string {
  if (index === 0 && parent.type.name === "taskItem") return (text) => "- [ ] " + text;
  if (index === 0 && parent.type.name === "listItem") return (text) => "- " + text;
  return (text) => text;
}

const writeParagraph: NodeWriter = (state, node, parent, index) => {
  closeInTightItem(state, node);
  settleEscapes(state, node, paragraphContext(parent, index), () => state.renderInline(node));
  state.closeBlock(node);
};

const writeHeading: NodeWriter = (state, node) => {
  closeInTightItem(state, node);
  const marker = "#".repeat(Number(node.attrs.level)) + " ";
  state.write(marker);
  settleEscapes(state, node, (text) => marker + text, () => state.renderInline(node, false));
  state.closeBlock(node);
};

// ---------------------------------------------------------------------------
// HTML forms

function isTopLevel(node: PMNode, parent: PMNode | undefined): boolean {
  return !!parent && parent.type === node.type.schema.topNodeType;
}

/**
 * An HTML form never holds a line break of its own: a blank line would end
 * the raw HTML block when read, and inside a list a second line would lose
 * its indentation. Newlines of code and attributes become character references.
 */
function oneLine(html: string): string {
  return html.replace(/\r?\n/g, "&#10;");
}

function renderElement(node: PMNode): HTMLElement {
  const serializer = DOMSerializer.fromSchema(node.type.schema);
  return serializer.serializeNode(node, { document }) as HTMLElement;
}

/** The opening and closing tags of an element, and its inner HTML. */
function splitElement(element: HTMLElement): { open: string; inner: string; close: string } {
  const inner = element.innerHTML;
  const shell = element.cloneNode(false) as HTMLElement;
  const outer = shell.outerHTML;
  const close = `</${shell.localName}>`;
  const open = outer.endsWith(close) ? outer.slice(0, outer.length - close.length) : outer;
  return { open, inner, close: outer.endsWith(close) ? close : "" };
}

/**
 * A block written as HTML. At the top level its inner HTML stands on a line
 * of its own between the tags; anywhere else the block is one line.
 */
const writeHtmlBlock: NodeWriter = (state, node, parent) => {
  const element = renderElement(node);
  if (isTopLevel(node, parent)) {
    const { open, inner, close } = splitElement(element);
    state.write(`${oneLine(open)}\n${inner.trim() ? oneLine(inner) + "\n" : ""}${close}`);
  } else {
    state.write(oneLine(element.outerHTML));
  }
  state.closeBlock(node);
};

/** An inline node written as HTML, inside the line. */
const writeHtmlInline: NodeWriter = (state, node) => {
  state.write(oneLine(renderElement(node).outerHTML));
};

// ---------------------------------------------------------------------------
// Blocks

/** A fence longer than any run of backticks in the code, so the code reads back whole. */
function fenceFor(code: string): string {
  const longest = Math.max(0, ...(code.match(/`+/g) ?? []).map((run) => run.length));
  return "`".repeat(Math.max(3, longest + 1));
}

const writeCodeBlock: NodeWriter = (state, node) => {
  closeInTightItem(state, node);
  const fence = fenceFor(node.textContent);
  const language = String(node.attrs.language ?? "").trim().split(/\s/)[0];
  state.write(fence + language + "\n");
  // The code ends with a line end of its own, so trailing blank lines stay.
  if (node.textContent) state.text(node.textContent + "\n", false);
  state.write(fence);
  state.closeBlock(node);
};

const LIST_TYPES = new Set(["bulletList", "orderedList", "taskList"]);

/** Whether a block can follow a paragraph of its list item without a blank line. */
function followsWithoutGap(block: PMNode): boolean {
  // An ordered list starting at another number than 1 cannot interrupt a paragraph.
  if (block.type.name === "orderedList") return Number(block.attrs.start ?? 1) === 1;
  return LIST_TYPES.has(block.type.name);
}

/**
 * A list is written tight unless it was read loose, or an item holds blocks
 * that need a blank line between them (two paragraphs, say): such a list
 * reads back loose, so it is written loose from the start.
 */
function asWritten(list: PMNode): PMNode {
  let tight = list.attrs.tight !== false;
  list.forEach((item) =>
    item.forEach((child, _offset, i) => {
      const opening = i === 1 && isEmptyParagraph(item.firstChild);
      if (i > 0 && !opening && !followsWithoutGap(child) && !standsAgainst(item.child(i - 1), child)) tight = false;
    }),
  );
  return tight === list.attrs.tight ? list : list.type.create({ ...list.attrs, tight }, list.content, list.marks);
}

/** Bullet and task lists share their markers: two of them in a row would read back as one list. */
function markerKindOf(typeName: string | null): string | null {
  if (typeName === "orderedList") return "ordered";
  return typeName === "bulletList" || typeName === "taskList" ? "bullet" : null;
}

function markerKind(node: PMNode): string | null {
  return markerKindOf(node.type.name);
}

/** How many lists with the same kind of marker come right before the block at `index` of `parent`. */
function listRun(parent: PMNode, index: number): number {
  const kind = markerKind(parent.child(index));
  let run = 0;
  while (kind && index - run > 0 && markerKind(parent.child(index - run - 1)) === kind) run++;
  return run;
}

/** Whether the list is odd in its run of adjacent lists, and so takes the other marker. */
function oddInRun(state: DialectState, node: PMNode, parent: PMNode, index: number): boolean {
  // A top-level block is written on its own, and is told its place in the run.
  const run = isTopLevel(node, parent) && state.options.listRun !== undefined ? state.options.listRun : listRun(parent, index);
  return run % 2 === 1;
}

/**
 * Inside a tight list the markers alone keep two adjacent lists apart: the
 * blank lines written between them elsewhere would make that list loose.
 */
function closeTightly(state: DialectState, node: PMNode): void {
  const previous = state.closed;
  if (state.inTightList && previous && markerKind(previous) === markerKind(node) && followsWithoutGap(node)) {
    state.flushClose(1);
  }
}

/** A bullet or task list right after another one switches between "- " and "* ", so the two stay apart. */
const writeBulletList: NodeWriter = (state, node, parent, index) => {
  const marker = oddInRun(state, node, parent, index) ? "* " : "- ";
  closeTightly(state, node);
  state.renderList(asWritten(node), "  ", () => marker);
};

/** An ordered list right after another one switches between ". " and ") ", so the two stay apart. */
const writeOrderedList: NodeWriter = (state, node, parent, index) => {
  const separator = oddInRun(state, node, parent, index) ? ") " : ". ";
  const start = Number(node.attrs.start ?? 1);
  const width = String(start + node.childCount - 1).length;
  closeTightly(state, node);
  state.renderList(asWritten(node), " ".repeat(width + 2), (i) => String(start + i).padStart(width, " ") + separator);
};

/**
 * Trailing hard breaks are dropped. Where markdown has a single line (a
 * pipe-table cell, a heading) a break is written as an HTML element.
 */
const writeHardBreak: NodeWriter = (state, node, parent, index) => {
  for (let i = index + 1; i < parent.childCount; i++) {
    if (parent.child(i).type !== node.type) {
      state.write(state.inTable || parent.type.name === "heading" ? "<br>" : "\\\n");
      return;
    }
  }
};

function isEmptyParagraph(node: PMNode | null): boolean {
  return node?.type.name === "paragraph" && node.childCount === 0;
}

/** A list item that starts with another block (code, a quote, a heading) has that block on the marker's line. */
const writeListItem: NodeWriter = (state, node) => {
  const skipFirst = isEmptyParagraph(node.firstChild) && node.childCount > 1;
  node.forEach((child, _offset, i) => {
    if (i > 0 || !skipFirst) state.render(child, node, i);
  });
};

const writeTaskItem: NodeWriter = (state, node) => {
  state.write(node.attrs.checked ? "[x] " : "[ ] ");
  state.renderContent(node);
};

/** A block `img` with its attributes in a fixed order, always on a line of its own. */
function imageHtml(attrs: Record<string, unknown>): string {
  const parts = [`src="${escapeAttribute(String(attrs.src ?? ""))}"`];
  if (attrs.alt) parts.push(`alt="${escapeAttribute(String(attrs.alt))}"`);
  if (attrs.title) parts.push(`title="${escapeAttribute(String(attrs.title))}"`);
  const width = attrs.width ? String(attrs.width) : "";
  // A width in pixels without a unit is the element's own width attribute, as written.
  if (/^\d+$/.test(width)) parts.push(`width="${width}"`);
  else if (width) parts.push(`style="width: ${escapeAttribute(width)}"`);
  if (attrs.align && attrs.align !== "center") parts.push(`data-align="${escapeAttribute(String(attrs.align))}"`);
  if (attrs.caption === false) parts.push('data-caption="off"');
  return `<img ${parts.join(" ")}>`;
}

/** markdown's own image form, for an image read from it that still holds no more than it can. */
function markdownImage(attrs: Record<string, unknown>): string | null {
  const src = String(attrs.src ?? "");
  if (!attrs.markdown || attrs.width || attrs.align !== "center" || attrs.caption === false || /[\s()<>]/.test(src)) return null;
  const alt = String(attrs.alt ?? "").replace(/[[\]\\]/g, "\\$&");
  const title = attrs.title ? ` "${String(attrs.title).replace(/["\\]/g, "\\$&")}"` : "";
  return `![${alt}](${src}${title})`;
}

const writeImage: NodeWriter = (state, node) => {
  state.ensureNewLine();
  state.write(markdownImage(node.attrs) ?? imageHtml(node.attrs));
  state.closeBlock(node);
};

function hasSpan(cell: PMNode): boolean {
  return cell.attrs.colspan > 1 || cell.attrs.rowspan > 1;
}

/** Whether a table fits the pipe form: a header row, plain rows, one paragraph per cell, no spans. */
function isPipeTable(table: PMNode): boolean {
  let fits = table.childCount > 0;
  table.forEach((row, _offset, rowIndex) => {
    row.forEach((cell) => {
      const header = cell.type.name === "tableHeader";
      if (header !== (rowIndex === 0) || hasSpan(cell)) fits = false;
      if (cell.childCount !== 1 || cell.firstChild?.type.name !== "paragraph") fits = false;
    });
  });
  return fits;
}

/** A column's alignment in the delimiter row, taken from its header cell. */
const ALIGNED_DELIMITER: Record<string, string> = { left: ":---", center: ":---:", right: "---:" };

const writeTable: NodeWriter = (state, node, parent, index) => {
  if (!isPipeTable(node)) {
    writeHtmlBlock(state, node, parent, index);
    return;
  }
  state.inTable = true;
  node.forEach((row, _offset, rowIndex) => {
    state.write("| ");
    row.forEach((cell, _cellOffset, cellIndex) => {
      if (cellIndex) state.write(" | ");
      const start = state.out.length;
      const paragraph = cell.firstChild as PMNode;
      settleEscapes(state, paragraph, (text) => `| ${text} |\n| --- |`, () => state.renderInline(paragraph));
      // Every "|" of the cell (text, code, HTML) is written "\|"; the reader
      // drops exactly that backslash again before reading the cell.
      state.out = state.out.slice(0, start) + state.out.slice(start).replace(/\|/g, "\\|");
    });
    state.write(" |");
    state.ensureNewLine();
    if (rowIndex === 0) {
      const delimiters: string[] = [];
      row.forEach((cell) => delimiters.push(ALIGNED_DELIMITER[String(cell.attrs.align)] ?? "---"));
      state.write(`| ${delimiters.join(" | ")} |`);
      state.ensureNewLine();
    }
  });
  state.closeBlock(node);
  state.inTable = false;
};

const defaults = defaultMarkdownSerializer.nodes as unknown as Record<string, NodeWriter>;

/** Node rules by name; every node without one is written as HTML. */
const NODE_RULES: Record<string, NodeWriter> = {
  paragraph: writeParagraph,
  heading: writeHeading,
  blockquote: (state, node, parent, index) => {
    closeInTightItem(state, node);
    defaults.blockquote(state, node, parent, index);
  },
  horizontalRule: defaults.horizontal_rule,
  listItem: writeListItem,
  text: writeText,
  hardBreak: writeHardBreak,
  codeBlock: writeCodeBlock,
  bulletList: writeBulletList,
  orderedList: writeOrderedList,
  taskList: writeBulletList,
  taskItem: writeTaskItem,
  image: writeImage,
  table: writeTable,
  rawBlock: writeRawBlock,
  rawInline: writeRawInline,
  softBreak: writeSoftBreak,
};

// ---------------------------------------------------------------------------
// Marks

/** The opening and closing tags of a mark the schema renders (marks without a form of their own). */
function renderedMarkTags(mark: Mark): [string, string] {
  const markOutput = DOMSerializer.fromSchema(mark.type.schema).marks[mark.type.name](mark, true);
  const { open, close } = splitElement(DOMSerializer.renderSpec(document, markOutput).dom as HTMLElement);
  return [oneLine(open), close];
}

function tag(name: string, attrs: Record<string, string> = {}): [string, string] {
  const written = Object.entries(attrs).map(([key, value]) => ` ${key}="${escapeAttribute(oneLine(value))}"`);
  return [`<${name}${written.join("")}>`, `</${name}>`];
}

/** The inline HTML of the marks markdown has no syntax for. */
function markTags(mark: Mark): [string, string] {
  const color = typeof mark.attrs.color === "string" ? mark.attrs.color : "";
  switch (mark.type.name) {
    case "underline":
      return tag("u");
    case "subscript":
      return tag("sub");
    case "superscript":
      return tag("sup");
    case "highlight":
      return color ? tag("mark", { "data-color": color, style: `background-color: ${color}; color: inherit` }) : tag("mark");
    case "textStyle":
      return color ? tag("span", { style: `color: ${color}` }) : ["", ""];
    case "authorship":
      return tag("span", { "data-origin": String(mark.attrs.origin), class: "tdl-auth" });
    default:
      return renderedMarkTags(mark);
  }
}

const htmlMark: MarkWriter = {
  open: (_state, mark) => markTags(mark)[0],
  close: (_state, mark) => markTags(mark)[1],
};

type Side = "space" | "punctuation" | "word";

/** How a written character counts when a delimiter run next to it is judged. */
function sideOf(char: string | undefined): Side {
  if (char === undefined || /\s/.test(char)) return "space";
  return /[\p{P}\p{S}]/u.test(char) ? "punctuation" : "word";
}

/** What is written right outside a run of marked nodes: a neighbour's text, or markup. */
function outside(parent: PMNode, index: number, last: boolean): Side {
  if (index < 0 || index >= parent.childCount) return "space";
  const node = parent.child(index);
  if (node.isText) return sideOf(last ? node.text?.at(-1) : node.text?.[0]);
  // A hard break ends its line; every other inline node is written as markup.
  return node.type.name === "hardBreak" || node.type.name === "softBreak" ? "space" : "punctuation";
}

const ASTERISKS = new Set(["bold", "italic"]);

/**
 * What is written right inside a run of marked nodes, at its first node (or
 * its last). Whitespace there is moved outside the delimiters. Another mark
 * that opens (or closes) inside this one puts its own markup there, except
 * asterisks next to asterisks, which join into one run ("***").
 */
function inside(mark: Mark, parent: PMNode, index: number, neighbour: number, last: boolean): Side {
  const node = parent.child(index);
  if (!node.isText) return "punctuation";
  const text = node.text ?? "";
  const edge = sideOf(last ? text.at(-1) : text[0]);
  if (edge === "space") return "space";
  const beside = neighbour >= 0 && neighbour < parent.childCount ? parent.child(neighbour).marks : [];
  // A node's marks are in the order they open, outermost first; code always opens innermost.
  const own = node.marks.findIndex((other) => other.eq(mark));
  const markup = node.marks.some(
    (other, i) =>
      !other.isInSet(beside) &&
      (i > own || (other.type.name === "code" && i !== own)) &&
      !(ASTERISKS.has(mark.type.name) && ASTERISKS.has(other.type.name) && delimitersHold(other, parent, index)),
  );
  return markup ? "punctuation" : edge;
}

/**
 * Whether "*", "**" or "~~" around the run of `mark` that holds the node at
 * `index` would read back as delimiters. A run can open only where it is not
 * punctuation inside and a word outside, and close likewise at its end;
 * otherwise the emphasis would read back as literal asterisks.
 */
function runStart(mark: Mark, parent: PMNode, index: number): number {
  let first = index;
  while (first > 0 && mark.isInSet(parent.child(first - 1).marks)) first--;
  return first;
}

/**
 * Whether the run of `mark` is closed and opened again inside: where a mark
 * opened before it (or with it, outside it) ends while it goes on. Asterisks
 * closed and reopened at one place run together and no longer pair up.
 */
function reopened(mark: Mark, parent: PMNode, first: number, last: number): boolean {
  for (let k = first; k < last; k++) {
    const { marks } = parent.child(k);
    const next = parent.child(k + 1).marks;
    const own = marks.findIndex((other) => other.eq(mark));
    const ends = marks.some((other, i) => {
      if (other.isInSet(next)) return false;
      const start = runStart(other, parent, k);
      return start < first || (start === first && i < own);
    });
    if (ends) return true;
  }
  return false;
}

function delimitersHold(mark: Mark, parent: PMNode, index: number): boolean {
  const first = runStart(mark, parent, Math.min(index, parent.childCount - 1));
  let last = first;
  while (last + 1 < parent.childCount && mark.isInSet(parent.child(last + 1).marks)) last++;
  if (ASTERISKS.has(mark.type.name) && reopened(mark, parent, first, last)) return false;
  const opens = !(inside(mark, parent, first, first - 1, false) === "punctuation" && outside(parent, first - 1, true) === "word");
  const closes = !(inside(mark, parent, last, last + 1, true) === "punctuation" && outside(parent, last + 1, false) === "word");
  return opens && closes;
}

/**
 * Emphasis in markdown's delimiters where they read back, and as the HTML
 * element where they would not (punctuation at the inner edge and a letter
 * right outside, as in **"Hi!"**there).
 */
function emphasis(delimiter: string, element: string): MarkWriter {
  // prosemirror-markdown gives the first marked node when opening, the first node after the run when closing.
  const fits = (mark: Mark, parent: PMNode, index: number, open: boolean) =>
    delimitersHold(mark, parent, open ? index : index - 1);
  return {
    open: (_state, mark, parent, index) => (fits(mark, parent, index, true) ? delimiter : `<${element}>`),
    close: (_state, mark, parent, index) => (fits(mark, parent, index, false) ? delimiter : `</${element}>`),
    mixable: true,
    expelEnclosingWhitespace: true,
  };
}

const marks = defaultMarkdownSerializer.marks;
type MarkString = (state: MarkdownSerializerState, mark: Mark, parent: PMNode, index: number) => string;

/** markdown's reading of a reference label: case and inner whitespace do not count. */
function normalLabel(label: string): string {
  return label.trim().replace(/\s+/g, " ").toLowerCase().toUpperCase();
}

/**
 * The label of a link read in a reference form, while the document still
 * defines that label as the link's address; otherwise null, and the link is
 * written inline.
 */
function referenceLabel(mark: Mark, parent: PMNode, first: number): string | null {
  const form = mark.attrs.reference;
  if (typeof form !== "string") return null;
  const label = form.length > 2 ? form.slice(1, -1) : parent.child(first).textContent;
  const definition = references[normalLabel(label)] as { href?: string; title?: string } | undefined;
  if (!definition || definition.href !== mark.attrs.href || (definition.title || null) !== (mark.attrs.title || null)) return null;
  return label;
}

/**
 * What follows a reference link's text: its own form while the text is
 * plain and cannot be escaped (the text is then the label), else the label
 * in full, which escapes or markup in the text do not change.
 */
function referenceSuffix(mark: Mark, parent: PMNode, first: number): string | null {
  const label = referenceLabel(mark, parent, first);
  if (label === null) return null;
  const form = String(mark.attrs.reference);
  if (form.length > 2) return form;
  const node = parent.child(first);
  const alone = first + 1 >= parent.childCount || !mark.isInSet(parent.child(first + 1).marks);
  const plain = node.isText && node.marks.length === 1 && !/[`*\\~[\]_#!<>&]/.test(node.text ?? "");
  if (alone && plain) return form;
  return /[[\]\\]/.test(label) ? null : `[${label}]`;
}

/**
 * Whether a link read from a bare address is still one: its whole text is
 * the address (or the address without the scheme markdown adds to it).
 */
function writtenBare(mark: Mark, parent: PMNode, index: number): boolean {
  if (!mark.attrs.bare || mark.attrs.title) return false;
  const node = parent.child(index);
  const text = node.text ?? "";
  const href = String(mark.attrs.href ?? "");
  if (!node.isText || ![text, `http://${text}`, `mailto:${text}`].includes(href)) return false;
  const next = index + 1 < parent.childCount ? parent.child(index + 1) : null;
  return !next || !mark.isInSet(next.marks);
}

/** Mark rules by name; every mark without one is written as inline HTML. */
const MARK_RULES: Record<string, MarkWriter> = {
  bold: emphasis("**", "strong"),
  italic: emphasis("*", "em"),
  strike: emphasis("~~", "s"),
  code: marks.code,
  link: {
    open: (state, mark, parent, index) => {
      if (writtenBare(mark, parent, index)) {
        // Written as the bare address it was read from, unescaped, like an autolink.
        (state as DialectState).inBareLink = true;
        (state as DialectState).inAutolink = true;
        return "";
      }
      if (referenceSuffix(mark, parent, index) !== null) return "[";
      return (marks.link.open as MarkString)(state, mark, parent, index);
    },
    close: (state, mark, parent, index) => {
      const dialect = state as DialectState;
      if (dialect.inBareLink) {
        dialect.inBareLink = false;
        dialect.inAutolink = undefined;
        return "";
      }
      const suffix = referenceSuffix(mark, parent, runStart(mark, parent, index - 1));
      if (suffix !== null) return "]" + suffix;
      return (marks.link.close as MarkString)(state, mark, parent, index);
    },
    mixable: true,
  },
};

// ---------------------------------------------------------------------------
// The writer

const serializers = new WeakMap<Schema, MarkdownSerializer>();

function serializerFor(schema: Schema): MarkdownSerializer {
  let serializer = serializers.get(schema);
  if (!serializer) {
    const nodes = Object.fromEntries(
      Object.values(schema.nodes).map((type) => [
        type.name,
        NODE_RULES[type.name] ?? (type.isInline ? writeHtmlInline : writeHtmlBlock),
      ]),
    );
    const markRules = Object.fromEntries(Object.keys(schema.marks).map((name) => [name, MARK_RULES[name] ?? htmlMark]));
    serializer = new MarkdownSerializer(nodes as MarkdownSerializer["nodes"], markRules, { hardBreakNodeName: "hardBreak" });
    serializers.set(schema, serializer);
  }
  return serializer;
}

/** Each top-level block's text, by node, by the references it was written with, and by its place in a run of lists. */
const writtenBlocks = new WeakMap<PMNode, Map<string, string>>();

function writeTopLevelBlock(node: PMNode, oddRun: boolean, referenceKey: string): string {
  let entry = writtenBlocks.get(node);
  if (!entry) writtenBlocks.set(node, (entry = new Map()));
  const key = `${oddRun ? 1 : 0}${referenceKey}`;
  let written = entry.get(key);
  if (written === undefined) {
    const alone = node.type.schema.topNodeType.create(null, node);
    const options = { tightLists: true, listRun: oddRun ? 1 : 0 };
    written = finishMarkdown(serializerFor(node.type.schema).serialize(alone, options));
    entry.set(key, written);
  }
  return written;
}

/** What the next block's writing depends on: the last block written, and its place in a run of lists. */
interface AfterBlock {
  type: string | null;
  odd: boolean;
}

function documentWriter(referenceKey: string): (doc: PMNode) => string {
  return runCachedWriter<AfterBlock>(
    {
      write(blocks, before) {
        const parts: string[] = [];
        // The last block that was written: a block that writes nothing (a list of
        // empty task items) leaves the lists on either side next to each other.
        let previous = before;
        for (const node of blocks) {
          const kind = markerKind(node);
          const odd = !!kind && markerKindOf(previous.type) === kind && !previous.odd;
          const text = writeTopLevelBlock(node, odd, referenceKey);
          if (!text) continue;
          if (previous.type !== null) {
            // Two lists of the same kind in a row are kept apart by two blank lines.
            parts.push(previous.type === node.type.name && LIST_TYPES.has(node.type.name) ? "\n\n\n" : "\n\n");
          }
          parts.push(text);
          previous = { type: node.type.name, odd };
        }
        return { text: parts.join(""), after: previous };
      },
      sameState: (a, b) => a.type === b.type && a.odd === b.odd,
    },
    { type: null, odd: false },
  );
}

/** One writer per set of reference definitions (they decide which brackets need escaping); a note has few. */
const writers = new Map<string, (doc: PMNode) => string>();

/**
 * The document as stored markdown: the whole body, without empty task items
 * or a trailing newline. Top-level blocks are written one by one and kept, and
 * so are runs of them, so a keystroke rewrites only the block it changed.
 */
export function writeMarkdown(doc: PMNode): string {
  references = referencesOf(doc);
  const referenceKey = Object.keys(references).sort().join("\n");
  let writer = writers.get(referenceKey);
  if (!writer) {
    if (writers.size >= 4) writers.clear();
    writers.set(referenceKey, (writer = documentWriter(referenceKey)));
  }
  return writer(doc);
}

// ---------------------------------------------------------------------------
// The finished text

const EMPTY_TASK_LINE = /^[ \t]*[-*][ \t]+\[[ xX]\][ \t]*\r?$/;
// Quote markers and list markers may stand before a fence.
const FENCE_PREFIX = String.raw`^(?:[ \t>]|[-+*][ \t]|\d+[.)][ \t]|\[[ xX]\][ \t])*`;
const FENCE_OPEN = new RegExp(FENCE_PREFIX + "(`{3,}|~{3,})");
const FENCE_CLOSE = new RegExp(FENCE_PREFIX + "(`{3,}|~{3,})[ \\t]*\\r?$");

/**
 * Removes every empty task item line (outside fenced code) and the blank
 * lines that would be left at either end of the text.
 */
export function finishMarkdown(raw: string): string {
  const kept: string[] = [];
  let fence: string | null = null;
  for (const line of raw.split("\n")) {
    if (fence) {
      const closer = FENCE_CLOSE.exec(line)?.[1];
      if (closer && closer[0] === fence[0] && closer.length >= fence.length) fence = null;
    } else {
      fence = FENCE_OPEN.exec(line)?.[1] ?? null;
      if (!fence && EMPTY_TASK_LINE.test(line)) continue;
    }
    kept.push(line);
  }
  return kept.join("\n").replace(/^\n+/, "").replace(/\n+$/, "");
}
