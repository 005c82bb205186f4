// The document flattened to text, with the document position of every
// character, for the checks that work on plain text.
import type { Node as PMNode } from "@tiptap/pm/model";

export interface PlainTextAndMap {
  text: string;
  /** One document position per character of `text`. */
  map: number[];
}

export function getPlainTextAndMap(doc: PMNode): PlainTextAndMap {
  let text = "";
  const map: number[] = [];
  const newline = (pos: number) => {
    if (text.length > 0 && !text.endsWith("\n") && !text.endsWith(" ")) {
      text += "\n";
      map.push(pos);
    }
  };
  doc.descendants((node, pos) => {
    if (node.isText) {
      const value = node.text ?? "";
      for (let i = 0; i < value.length; i++) map.push(pos + i);
      text += value;
    } else if (node.isBlock || node.type.name === "hardBreak") {
      newline(pos);
    }
    return true;
  });
  return { text, map };
}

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
