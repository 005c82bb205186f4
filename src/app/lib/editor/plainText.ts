// The document flattened to text, with the document position of every
// character, for the checks that work on plain text. Each top-level block's
// share is kept, so a keystroke re-reads only the block it changed.
import type { Node as PMNode } from "@tiptap/pm/model";
import { runCachedWriter } from "./blockRuns";

export interface PlainTextAndMap {
  text: string;
  /** One document position per character of `text`. */
  map: number[];
}

interface BlockText {
  text: string;
  /** Positions relative to the start of the block's content. */
  map: number[];
}

/**
 * The text inside one top-level block. It depends on what came before only
 * through whether the text so far is empty: after the block's own line break
 * the last character is a line break (or a space), either way the same here.
 */
function readBlock(block: PMNode, emptyBefore: boolean): BlockText {
  const parts: string[] = [];
  const map: number[] = [];
  let empty = emptyBefore;
  let last = "\n";
  block.descendants((node, pos) => {
    if (node.isText) {
      const value = node.text ?? "";
      for (let i = 0; i < value.length; i++) map.push(pos + i);
      parts.push(value);
      if (value) {
        last = value[value.length - 1];
        empty = false;
      }
    } else if (node.type.name === "softBreak") {
      // The line break of a hard-wrapped paragraph reads as the space it shows.
      parts.push(" ");
      map.push(pos);
      last = " ";
    } else if ((node.isBlock || node.type.name === "hardBreak") && !empty && last !== "\n" && last !== " ") {
      parts.push("\n");
      map.push(pos);
      last = "\n";
    }
    return true;
  });
  return { text: parts.join(""), map };
}

const blockTexts = new WeakMap<PMNode, [BlockText?, BlockText?]>();

function blockText(block: PMNode, emptyBefore: boolean): BlockText {
  let entry = blockTexts.get(block);
  if (!entry) blockTexts.set(block, (entry = []));
  const slot = emptyBefore ? 0 : 1;
  return (entry[slot] ??= readBlock(block, emptyBefore));
}

/** The text so far: whether it is empty, and whether a block entered now would start a new line. */
interface TextSoFar {
  empty: boolean;
  open: boolean;
}

const START: TextSoFar = { empty: true, open: false };

function after(state: TextSoFar, text: string): TextSoFar {
  if (!text) return state;
  const last = text[text.length - 1];
  return { empty: false, open: last !== "\n" && last !== " " };
}

/** After the line break that enters a block. */
const NEW_LINE: TextSoFar = { empty: false, open: false };

/**
 * Adds one top-level block (at `offset`) to the text, and to the map when
 * there is one, and gives the state after it.
 */
function appendBlock(parts: string[], map: number[] | null, block: PMNode, offset: number, before: TextSoFar): TextSoFar {
  let state = before;
  if (state.open) {
    parts.push("\n");
    map?.push(offset);
    state = NEW_LINE;
  }
  const share = blockText(block, state.empty);
  parts.push(share.text);
  if (map) for (const pos of share.map) map.push(offset + 1 + pos);
  return after(state, share.text);
}

/**
 * Text nodes give their characters; entering any block, and every hard break,
 * gives a line break unless the text is empty or already ends in a line break
 * or a space. Inline leaves such as math give nothing.
 */
export function getPlainTextAndMap(doc: PMNode): PlainTextAndMap {
  const parts: string[] = [];
  const map: number[] = [];
  let state = START;
  doc.forEach((block, offset) => {
    state = appendBlock(parts, map, block, offset, state);
  });
  return { text: parts.join(""), map };
}

/** The projection's text alone, kept run by run across calls. */
export const getPlainText = runCachedWriter<TextSoFar>(
  {
    write(blocks, before) {
      const parts: string[] = [];
      let state = before;
      for (const block of blocks) state = appendBlock(parts, null, block, 0, state);
      return { text: parts.join(""), after: state };
    },
    sameState: (a, b) => a.empty === b.empty && a.open === b.open,
  },
  START,
);

/** The document range of a character range of the plain text, or null when there is none. */
export function plainRangeToDocRange(doc: PMNode, start: number, end: number): { from: number; to: number } | null {
  const { text, map } = getPlainTextAndMap(doc);
  const first = Math.max(0, start);
  const last = Math.max(first, end);
  const from = map[first];
  if (from === undefined) return null;
  const to = last === first ? from : map[Math.min(last - 1, text.length - 1)] + 1;
  return to < from ? null : { from, to };
}
