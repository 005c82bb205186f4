// The note's headings as a numbered outline: 1. for the first level,
// i. for the second, a. for the third.
import type { Node as PMNode } from "@tiptap/pm/model";

export interface Heading {
  text: string;
  level: 1 | 2 | 3;
  /** The heading's position in the document. */
  pos: number;
  prefix: string;
}

const ENTITIES: Record<string, string> = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&#39;": "'" };

/** A heading's text as the outline shows it: without tags, code ticks, emphasis marks or the common entities. */
export function cleanHeadingText(text: string): string {
  return text
    .replace(/<\/?[a-zA-Z][^>]*>/g, "")
    .replace(/`([^`]*)`/g, "$1")
    .replace(/\*\*|__|~~|\*|_/g, "")
    .replace(/&(?:amp|lt|gt|quot|#39);/g, (entity) => ENTITIES[entity])
    .trim();
}

const ROMAN: [number, string][] = [
  [1000, "m"],
  [900, "cm"],
  [500, "d"],
  [400, "cd"],
  [100, "c"],
  [90, "xc"],
  [50, "l"],
  [40, "xl"],
  [10, "x"],
  [9, "ix"],
  [5, "v"],
  [4, "iv"],
  [1, "i"],
];

/** `n` (1 or more) in lower-case Roman numerals. */
export function toRoman(n: number): string {
  let rest = Math.floor(n);
  let out = "";
  for (const [value, letters] of ROMAN) {
    while (rest >= value) {
      out += letters;
      rest -= value;
    }
  }
  return out;
}

/** a to z, then aa, ab ... as spreadsheet columns count, so a long run never repeats a letter. */
function toLetters(n: number): string {
  let rest = n;
  let out = "";
  while (rest > 0) {
    const digit = (rest - 1) % 26;
    out = String.fromCharCode(97 + digit) + out;
    rest = Math.floor((rest - 1) / 26);
  }
  return out;
}

function prefixFor(level: 1 | 2 | 3, count: number): string {
  if (level === 1) return `${count}.`;
  if (level === 2) return `${toRoman(count)}.`;
  return `${toLetters(count)}.`;
}

/** The headings of `doc` in document order, numbered; headings without text are left out. */
export function buildHeadings(doc: PMNode): Heading[] {
  const headings: Heading[] = [];
  const counters = [0, 0, 0];
  doc.descendants((node, pos) => {
    if (node.type.name !== "heading") return !node.isTextblock;
    const level = Math.min(3, Math.max(1, Number(node.attrs.level) || 1)) as 1 | 2 | 3;
    const text = cleanHeadingText(node.textContent);
    if (!text) return false;
    counters[level - 1] += 1;
    for (let deeper = level; deeper < counters.length; deeper++) counters[deeper] = 0;
    headings.push({ text, level, pos, prefix: prefixFor(level, counters[level - 1]) });
    return false;
  });
  return headings;
}

/** The heading that the reader is in at `percent` of the note: that share of the list, kept within it. */
export function activeHeadingIndex(percent: number, count: number): number {
  if (count === 0) return -1;
  return Math.min(count - 1, Math.max(0, Math.floor((percent / 100) * count)));
}
