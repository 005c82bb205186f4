// The title a note is known by when none was typed.

import { headingText, markdownInlineText } from "./markdownText";

const TITLE_MAX = 80;

/**
 * The text of the body's first non-blank line, without a leading run of "#",
 * at most 80 characters: what the line says, not how markdown writes it.
 */
export function deriveTitle(body: string): string {
  const line = (body ?? "").split("\n").find((l) => l.trim() !== "");
  if (!line) return "Untitled";
  const heading = /^\s*#+\s*/.exec(line);
  const text = heading ? headingText(line.slice(heading[0].length)) : markdownInlineText(line);
  const title = text
    .replace(/\s+/g, " ")
    .slice(0, TITLE_MAX)
    .trim();
  return title || "Untitled";
}

/** The typed title when it says something, else the derived one. */
export function effectiveTitle(typed: string, body: string): string {
  const trimmed = typed.trim();
  return trimmed && trimmed !== "Untitled" ? trimmed : deriveTitle(body);
}
