// A note's markdown as the printed page's HTML. The markdown is read the way
// the editor reads it (the editor's own reader and schema), so the page means
// what the editor shows; HTML the editor keeps as written is shown as HTML,
// and everything passes an allow-list of the notes' own elements before it
// is shown or printed.
import type { Editor } from "@tiptap/core";
import { DOMSerializer } from "@tiptap/pm/model";
import katex from "katex";
import { createHeadlessEditor, readMarkdownInto } from "../editor/headless";
import { buildFigures, markMedia } from "./figures";
import { sanitizeNoteHtml } from "./sanitize";

let reader: Editor | null = null;

function readerEditor(): Editor {
  if (!reader || reader.isDestroyed) reader = createHeadlessEditor();
  return reader;
}

/** A document that loads and runs nothing, to build the page in. */
function inertDocument(): Document {
  return document.implementation.createHTMLDocument("");
}

/** HTML kept as written is shown as HTML (it is sanitised with the rest); a hard break's backslash is not shown. */
function expandKeptHtml(root: HTMLElement, doc: Document): void {
  root.querySelectorAll("pre[data-raw-block], span.tdl-raw-inline").forEach((element) => {
    const template = doc.createElement("template");
    template.innerHTML = element.textContent ?? "";
    element.replaceWith(template.content);
  });
  root.querySelectorAll("img.tdl-raw-image").forEach((img) => {
    img.removeAttribute("style");
    img.removeAttribute("class");
  });
}

function renderMath(root: HTMLElement): void {
  root.querySelectorAll<HTMLElement>("[data-type=inline-math], [data-type=block-math]").forEach((element) => {
    const latex = element.getAttribute("data-latex") ?? "";
    const displayMode = element.getAttribute("data-type") === "block-math";
    element.innerHTML = katex.renderToString(latex, { throwOnError: false, displayMode, output: "mathml" });
  });
}

/** What a page needs that the editor's live view gives: toggles open, boxes read-only, links in a new window. */
function finishForPage(root: HTMLElement): void {
  root.querySelectorAll("details").forEach((details) => details.setAttribute("open", ""));
  root.querySelectorAll("input").forEach((input) => {
    if (input.getAttribute("type") !== "checkbox") input.remove();
    else input.setAttribute("disabled", "");
  });
  root.querySelectorAll("a[href]").forEach((link) => {
    link.setAttribute("target", "_blank");
    link.setAttribute("rel", "noopener noreferrer");
  });
}

export function markdownToHtml(markdown: string): string {
  const editor = readerEditor();
  readMarkdownInto(editor, markdown);
  const doc = inertDocument();
  const root = doc.createElement("div");
  root.append(DOMSerializer.fromSchema(editor.schema).serializeFragment(editor.state.doc.content, { document: doc }));
  expandKeptHtml(root, doc);
  markMedia(root);
  root.innerHTML = sanitizeNoteHtml(root.innerHTML);
  buildFigures(root, doc);
  finishForPage(root);
  renderMath(root);
  return root.innerHTML;
}
