// The markdown a note is printed from: its title as the first heading, then its body.

/** Authorship wrappers of a body, each replaced by the text it holds. */
const AUTHORSHIP_SPAN = /<span\b[^>]*\bdata-origin\b[^>]*>([\s\S]*?)<\/span>/g;

/** A title is plain text: every character markdown could read as markup is escaped. */
function escapeTitle(title: string): string {
  return title.replace(/[\\`*_{}[\]()#+\-.!<>&|~$]/g, "\\$&");
}

export function noteMarkdown(title: string, body: string): string {
  return `# ${escapeTitle(title)}\n\n${body.replace(AUTHORSHIP_SPAN, "$1")}`;
}
