// What of a note's HTML may reach the printed page: the elements and
// attributes the notes' own markdown makes, and nothing that runs. Links keep
// only http(s), mailto and relative addresses.
import DOMPurify from "dompurify";

const ALLOWED_TAGS = [
  "a", "blockquote", "br", "code", "col", "colgroup", "del", "details", "div", "em", "figcaption", "figure",
  "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "img", "input", "kbd", "label", "li", "mark", "ol", "p", "pre",
  "s", "span", "strong", "sub", "summary", "sup", "table", "tbody", "td", "th", "thead", "tr", "u", "ul", "b",
];

const ALLOWED_ATTR = ["href", "src", "alt", "title", "width", "align", "checked", "type", "open", "colspan", "rowspan", "class"];

/** http(s), mailto, or an address without a scheme of its own. */
const ALLOWED_URI = /^(?:(?:https?|mailto):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

export function sanitizeNoteHtml(html: string): string {
  return DOMPurify.sanitize(html, {
    ALLOWED_TAGS,
    ALLOWED_ATTR,
    ALLOW_DATA_ATTR: true,
    ALLOWED_URI_REGEXP: ALLOWED_URI,
    ALLOW_UNKNOWN_PROTOCOLS: false,
  });
}
