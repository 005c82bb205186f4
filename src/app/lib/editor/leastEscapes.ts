// Plain text is escaped only where markdown would otherwise read it
// differently. The writer marks every escape it might need as a choice (the
// escaped form or the character itself); once a line of text is written, the
// choices are settled by reading the text both ways with markdown-it and
// keeping only the escapes that change what it reads.
import type MarkdownIt from "markdown-it";
import type { Node as PMNode } from "@tiptap/pm/model";
import { createDialectMarkdownIt } from "./markdownReader";

const OPEN = "\uE000";
const SEP = "\uE001";
const CLOSE = "\uE002";
const CHOICE = /\uE000([^\uE001]*)\uE001([^\uE002]*)\uE002/g;

/** Whether text holds the characters choices are marked with (and so cannot be marked). */
export function holdsChoiceMarks(text: string): boolean {
  return /[\uE000-\uE002]/.test(text);
}

function choice(escaped: string, plain: string): string {
  return OPEN + escaped + SEP + plain + CLOSE;
}

/** The escape a character of plain text may need, wherever it stands. */
function escapeAnywhere(text: string, i: number): string | null {
  const c = text[i];
  switch (c) {
    case "`":
    case "*":
    case "\\":
    case "~":
    case "[":
    case "]":
    case "#":
    case "!":
      return "\\" + c;
    case "_":
      // Between two word characters an underscore never reads as emphasis.
      return i > 0 && i + 1 < text.length && /\w/.test(text[i - 1]) && /\w/.test(text[i + 1]) ? null : "\\_";
    case "<":
      return "&lt;";
    case ">":
      return "&gt;";
    case "&":
      // "&copy;" typed as text must not come back as "©".
      return /^&#?[a-zA-Z0-9]+;/.test(text.slice(i)) ? "\\&" : null;
    default:
      return null;
  }
}

/**
 * Plain text as markdown, with every escape it might need marked as a
 * choice. At the start of a line, what would open a block there is marked too.
 */
export function markEscapes(text: string, startOfLine: boolean): string {
  // At a line start: a list or quote marker, a setext underline, a number before "." or ")".
  const lead = startOfLine ? /^\s*/.exec(text)![0].length : -1;
  const numbered = startOfLine ? /^\s*\d{1,9}(?=[.)])/.exec(text)?.[0].length ?? -1 : -1;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    let escaped = escapeAnywhere(text, i);
    if (!escaped && ((i === lead && /[-+=]/.test(c)) || i === numbered)) escaped = "\\" + c;
    out += escaped ? choice(escaped, c) : c;
  }
  return out;
}

/** The text with each choice taken as escaped (true) or plain (false). */
function settle(text: string, escape: (index: number) => boolean): string {
  let index = 0;
  return text.replace(CHOICE, (_all, escaped: string, plain: string) => (escape(index++) ? escaped : plain));
}

let markdownIt: MarkdownIt | null = null;

function dialect(): MarkdownIt {
  return (markdownIt ??= createDialectMarkdownIt());
}

function render(text: string, references: Record<string, unknown>): string {
  return dialect().render(text, { references: { ...references } });
}

const blockReferences = new WeakMap<PMNode, Record<string, unknown>>();

/** The reference definitions a document keeps as written (at its top level), by label. */
export function referencesOf(doc: PMNode): Record<string, unknown> {
  const found: Record<string, unknown> = {};
  doc.forEach((block) => {
    if (block.type.name !== "rawBlock") return;
    let own = blockReferences.get(block);
    if (!own) {
      const env: { references?: Record<string, unknown> } = {};
      dialect().parse(block.textContent, env);
      blockReferences.set(block, (own = env.references ?? {}));
    }
    for (const [label, reference] of Object.entries(own)) if (!(label in found)) found[label] = reference;
  });
  return found;
}

/**
 * Settles the choices in `text`, keeping the fewest escapes that still read
 * the same as with all of them. `context` puts the text where it stands (a
 * heading's "#", a list item's marker) for the reading.
 */
export function leastEscaped(
  text: string,
  context: (text: string) => string,
  references: Record<string, unknown> = {},
): string {
  const count = text.match(CHOICE)?.length ?? 0;
  if (!count) return text;
  const key = `${context("\uE003")}\uE003${text}\uE003${Object.keys(references).join("\n")}`;
  let settled = settledLines.get(key);
  if (settled === undefined) {
    if (settledLines.size >= SETTLED_KEPT) settledLines.clear();
    settled = fewestEscapes(text, count, context, references);
    settledLines.set(key, settled);
  }
  return settled;
}

/** Lines already settled: a block rewritten after an edit mostly holds lines that did not change. */
const settledLines = new Map<string, string>();
const SETTLED_KEPT = 4000;

function fewestEscapes(
  text: string,
  count: number,
  context: (text: string) => string,
  references: Record<string, unknown>,
): string {
  const escape = new Array<boolean>(count).fill(true);
  const read = () => render(context(settle(text, (i) => escape[i])), references);
  const target = read();
  // Drop whole ranges of escapes at once; split a range only when dropping it
  // changes the reading. Later escapes go first, so the one kept is the one
  // that opens the construct ("\\## no", "&lt;tag>").
  const drop = (from: number, to: number): void => {
    for (let i = from; i < to; i++) escape[i] = false;
    if (read() === target) return;
    for (let i = from; i < to; i++) escape[i] = true;
    if (to - from === 1) return;
    const middle = (from + to) >> 1;
    drop(middle, to);
    drop(from, middle);
  };
  drop(0, count);
  return settle(text, (i) => escape[i]);
}

/** The text with every choice taken as escaped: for text whose reading cannot be checked. */
export function allEscaped(text: string): string {
  return settle(text, () => true);
}
