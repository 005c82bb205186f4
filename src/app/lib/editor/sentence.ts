// The sentence being written: the stretch of a block around an offset,
// bounded by sentence-ending punctuation followed by whitespace.

const BOUNDARY = /[.!?]+["'”’»)\]]*(?:\s+|$)/g;

/** Start and end offsets of the sentence of `text` that holds `offset`. */
export function findSentence(text: string, offset: number): { start: number; end: number } {
  let start = 0;
  BOUNDARY.lastIndex = 0;
  for (let match = BOUNDARY.exec(text); match; match = BOUNDARY.exec(text)) {
    const end = match.index + match[0].length;
    if (end > offset) return { start, end };
    start = end;
    if (match[0].length === 0) BOUNDARY.lastIndex++;
  }
  return { start, end: text.length };
}
