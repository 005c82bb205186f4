// Each document is opened and saved as the editor does (read, write), and
// saved again (read, write). A document loses a word when a word of its
// rendered text (or of a link's or image's address, alt text or title) is
// missing after the first save; it is idempotent when the second save gives
// the first one's text; it keeps its meaning when both render to the same
// HTML. Rendering is markdown-it as the notes' dialect configures it, without
// any of the editor's own reading.
import { performance } from "node:perf_hooks";
import { join } from "node:path";
import MarkdownIt from "markdown-it";
import taskLists from "markdown-it-task-lists";
import { createHeadlessEditor, readMarkdownInto, writeEditorMarkdown } from "../../src/app/lib/editor/headless";
import { generated, packageDocs, systemDocs, type Corpus, type Document } from "./corpora";

const GOAL_IDEMPOTENT = 99.5;
const GOAL_SAME_HTML = 99;

/** Whether a difference is shown with the start of both sides (to find its cause). */
const SAMPLES = process.env.FIDELITY_SAMPLES === "1";

const markdownIt = new MarkdownIt({ html: true, linkify: true, breaks: false }).use(taskLists);

function render(markdown: string): HTMLElement {
  const body = new DOMParser().parseFromString("<!DOCTYPE html><body></body>", "text/html").body;
  body.innerHTML = markdownIt.render(markdown);
  return body;
}

const WORD = /[\p{L}\p{N}]+/gu;
const WORD_ATTRIBUTES = ["href", "src", "alt", "title"];

/** Every word of the rendered text and addresses, with the elements (by tag path) it stands in. */
function words(body: HTMLElement): Map<string, string[]> {
  const found = new Map<string, string[]>();
  const add = (text: string, path: string) => {
    for (const word of text.match(WORD) ?? []) {
      const paths = found.get(word) ?? [];
      paths.push(path);
      found.set(word, paths);
    }
  };
  const visit = (node: Node, path: string) => {
    if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.COMMENT_NODE) add(node.textContent ?? "", path);
    if (!(node instanceof Element)) return;
    const here = path ? `${path}>${node.localName}` : node.localName;
    for (const name of WORD_ATTRIBUTES) add(node.getAttribute(name) ?? "", here);
    node.childNodes.forEach((child) => visit(child, here));
  };
  body.childNodes.forEach((child) => visit(child, ""));
  return found;
}

/** The element paths of words of `before` that are missing (or fewer) in `after`. */
function lostWords(before: HTMLElement, after: HTMLElement): string[] {
  const kept = words(after);
  const lost: string[] = [];
  for (const [word, paths] of words(before)) {
    const left = kept.get(word)?.length ?? 0;
    if (left < paths.length) lost.push(`${paths[0] || "text"} "${word}"`);
  }
  return lost;
}

/** A canonical form of rendered HTML: whitespace collapsed, attributes sorted, blank text left out. */
function canonical(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return (node.textContent ?? "").replace(/\s+/g, " ");
  if (node.nodeType === Node.COMMENT_NODE) return `<!--${node.textContent}-->`;
  if (!(node instanceof Element)) return "";
  const attributes = Array.from(node.attributes)
    .map((a) => ` ${a.name}="${a.value}"`)
    .sort()
    .join("");
  // Space at the start of a line (after a line break) is not shown.
  const inner = children(node).map(canonical).join("").replace(/<br><\/br> /g, "<br></br>");
  return `<${node.localName}${attributes}>${inner.trim()}</${node.localName}>`;
}

function children(node: Node): Node[] {
  return Array.from(node.childNodes).filter((child) => !(child.nodeType === Node.TEXT_NODE && !child.textContent?.trim()));
}

/** Where two renderings first differ, as the tag path to the differing element. */
function firstDifference(a: Node, b: Node, path = ""): string | null {
  if (canonical(a) === canonical(b)) return null;
  const ac = children(a);
  const bc = children(b);
  for (let i = 0; i < Math.max(ac.length, bc.length); i++) {
    const x = ac[i];
    const y = bc[i];
    if (!x || !y) return `${path || "top"} (${x ? "lost " + describe(x) : "added " + describe(y)})`;
    if (canonical(x) === canonical(y)) continue;
    if (x instanceof Element && y instanceof Element && x.localName === y.localName && canonical(x.cloneNode(false)) === canonical(y.cloneNode(false))) {
      return firstDifference(x, y, path ? `${path}>${x.localName}` : x.localName);
    }
    return `${path || "top"}: ${describe(x)} became ${describe(y)}${SAMPLES ? ` [${canonical(x).slice(0, 100)}] [${canonical(y).slice(0, 100)}]` : ""}`;
  }
  return path || "top";
}

function describe(node: Node): string {
  if (node instanceof Element) return `<${node.localName}>`;
  return node.nodeType === Node.TEXT_NODE ? "text" : "other";
}

/** The first line where two texts differ, shortened to its start: how a save changed the text. */
function firstChangedLine(a: string, b: string): string {
  const x = a.split("\n");
  const y = b.split("\n");
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    if (x[i] !== y[i]) return `"${(x[i] ?? "").slice(0, 24)}" became "${(y[i] ?? "").slice(0, 24)}"`;
  }
  return "same lines";
}

interface Outcome {
  name: string;
  lost: string[];
  idempotent: boolean;
  idempotenceClass: string;
  sameHtml: boolean;
  htmlClass: string;
}

function measure(document: Document, save: (text: string) => string): Outcome {
  const first = save(document.text);
  const second = save(first);
  const before = render(document.text);
  const after = render(first);
  const difference = firstDifference(before, after);
  return {
    name: document.name,
    lost: lostWords(before, after),
    idempotent: first === second,
    idempotenceClass: first === second ? "" : firstChangedLine(first, second),
    sameHtml: difference === null,
    htmlClass: difference ?? "",
  };
}

function countBy(items: string[]): [string, number][] {
  const counts = new Map<string, number>();
  for (const item of items) counts.set(item, (counts.get(item) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1]);
}

const percent = (part: number, whole: number) => (whole ? (100 * part) / whole : 100);

function report(corpus: Corpus, outcomes: Outcome[], list: boolean): boolean {
  const n = outcomes.length;
  const losing = outcomes.filter((o) => o.lost.length);
  const idempotent = percent(outcomes.filter((o) => o.idempotent).length, n);
  const sameHtml = percent(outcomes.filter((o) => o.sameHtml).length, n);
  const met = losing.length === 0 && idempotent >= GOAL_IDEMPOTENT && sameHtml >= GOAL_SAME_HTML;
  console.log(
    `${corpus.name.padEnd(14)} ${String(n).padStart(5)} docs   losing a word ${String(losing.length).padStart(4)}   ` +
      `idempotent ${idempotent.toFixed(1).padStart(5)} %   same HTML ${sameHtml.toFixed(1).padStart(5)} %   ${met ? "goal met" : "goal missed"}`,
  );
  const classes = (title: string, items: string[]) => {
    if (!items.length) return;
    console.log(`  ${title}:`);
    for (const [name, count] of countBy(items).slice(0, 12)) console.log(`    ${String(count).padStart(4)}  ${name}`);
  };
  classes("words lost in", losing.map((o) => o.lost[0].replace(/ ".*$/, "")));
  classes("not idempotent", outcomes.filter((o) => !o.idempotent).map((o) => o.idempotenceClass.replace(/"[^"]*"/g, (m) => m.replace(/[\p{L}\p{N}]+/gu, "w"))));
  classes("different HTML at", outcomes.filter((o) => !o.sameHtml).map((o) => o.htmlClass));
  if (list) {
    for (const o of outcomes) {
      if (o.lost.length || !o.idempotent || !o.sameHtml) {
        console.log(`  ${o.name}: ${[o.lost.slice(0, 3).join(", "), o.idempotenceClass, o.htmlClass].filter(Boolean).join(" | ")}`);
      }
    }
  }
  return met;
}

export interface FidelityOptions {
  /** Also name the failing documents. */
  list?: boolean;
  /** Only the corpora whose name starts so. */
  corpus?: string;
  /** Print this document before and after a save, and nothing else. */
  show?: string;
}

export async function run({ list = false, corpus: only, show }: FidelityOptions = {}): Promise<boolean> {
  const editor = createHeadlessEditor();
  const save = (text: string) => {
    readMarkdownInto(editor, text);
    return writeEditorMarkdown(editor);
  };
  const corpora = [packageDocs(join(process.cwd(), "node_modules")), systemDocs(), generated(300)].filter(
    (c) => !only || c.name.startsWith(only),
  );
  if (show) {
    const document = corpora.flatMap((c) => c.documents).find((d) => d.name === show);
    if (!document) throw new Error(`no document named ${show}`);
    const first = save(document.text);
    console.log(`${document.text}\n----- saved -----\n${first}\n----- saved again -----\n${save(first)}`);
    editor.destroy();
    return true;
  }
  let allMet = true;
  let editorMs = 0;
  let renderMs = 0;
  for (const corpus of corpora) {
    const outcomes: Outcome[] = [];
    for (const document of corpus.documents) {
      const started = performance.now();
      outcomes.push(measure(document, save));
      editorMs += performance.now() - started;
      const renderStarted = performance.now();
      markdownIt.render(document.text);
      renderMs += performance.now() - renderStarted;
    }
    allMet = report(corpus, outcomes, list) && allMet;
  }
  editor.destroy();
  console.log("");
  console.log(`reference: markdown-it render alone ${renderMs.toFixed(0).padStart(7)} ms`);
  console.log(`measured:  two saves, two renders  ${editorMs.toFixed(0).padStart(7)} ms   (${(editorMs / renderMs).toFixed(1)} x the reference)`);
  console.log(allMet ? "all goals met" : "goals missed (classes above)");
  return allMet;
}
