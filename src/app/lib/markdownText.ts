// Reading a markdown file's text as a note: a leading level-one heading
// becomes the title and leaves the body.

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
  if (!heading || !heading[1].trim()) return { title: null, body: normalised };
  return { title: heading[1].trim(), body: lines.slice(first + 1).join("\n").replace(/^\n+/, "") };
}

/** The last part of a path, either separator. */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}
