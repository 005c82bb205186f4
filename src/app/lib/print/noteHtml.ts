// The printable document of a note: its own page, styles and all.
import { markdownToHtml } from "./markdownToHtml";
import { noteMarkdown } from "./noteMarkdown";
import { printDocCss } from "./printDocCss";

export interface PrintableNote {
  title: string;
  body: string;
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

/** Nothing in the page may run; images and frames may load. */
const CONTENT_POLICY = "default-src 'none'; img-src * data: blob:; frame-src https://www.youtube.com; style-src 'unsafe-inline'; font-src *";

export function noteHtml(note: PrintableNote): string {
  return [
    "<!doctype html>",
    '<html><head><meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${CONTENT_POLICY}">`,
    `<title>${escapeHtml(note.title)}</title>`,
    `<style>* { margin: 0; box-sizing: border-box; }\n${printDocCss("body")}</style>`,
    "</head><body>",
    markdownToHtml(noteMarkdown(note.title, note.body)),
    "</body></html>",
  ].join("\n");
}
