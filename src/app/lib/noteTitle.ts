// The title a note is known by when none was typed.

const TITLE_MAX = 80;

/** The first non-blank line of the body without its heading run and inline marks, at most 80 characters. */
export function deriveTitle(body: string): string {
  const line = (body ?? "").split("\n").find((l) => l.trim() !== "");
  if (!line) return "Untitled";
  const title = line
    .replace(/^\s*#+\s*/, "")
    .replace(/[*_`~[\]]/g, "")
    .trim()
    .slice(0, TITLE_MAX);
  return title || "Untitled";
}

/** The typed title when it says something, else the derived one. */
export function effectiveTitle(typed: string, body: string): string {
  const trimmed = typed.trim();
  return trimmed && trimmed !== "Untitled" ? trimmed : deriveTitle(body);
}
