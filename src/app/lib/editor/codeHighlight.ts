// Syntax highlighting of code blocks. A block in any other (or no) language
// is highlighted by detection among the grammars below. Highlighting is kept
// per block node: a transaction re-highlights only the code blocks it
// touches, and the rest of the document's highlighting is mapped along.
import { CodeBlockLowlight } from "@tiptap/extension-code-block-lowlight";
import type { Node as PMNode, NodeType } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import type { ElementContent, Root } from "hast";
import { createLowlight } from "lowlight";
import bash from "highlight.js/lib/languages/bash";
import css from "highlight.js/lib/languages/css";
import javascript from "highlight.js/lib/languages/javascript";
import json from "highlight.js/lib/languages/json";
import markdown from "highlight.js/lib/languages/markdown";
import python from "highlight.js/lib/languages/python";
import typescript from "highlight.js/lib/languages/typescript";
import xml from "highlight.js/lib/languages/xml";

const lowlight = createLowlight({ javascript, typescript, python, json, bash, css, xml, markdown });

/** A highlighted stretch of a code block's text, as offsets into the block. */
interface Token {
  from: number;
  to: number;
  className: string;
}

const tokensOf = new WeakMap<PMNode, Token[]>();

function collectTokens(nodes: readonly ElementContent[], classes: string[], at: { offset: number }, into: Token[]): void {
  for (const node of nodes) {
    if (node.type === "text") {
      const from = at.offset;
      at.offset += node.value.length;
      if (classes.length) into.push({ from, to: at.offset, className: classes.join(" ") });
    } else if (node.type === "element") {
      const own = node.properties.className;
      collectTokens(node.children, Array.isArray(own) ? [...classes, ...own.map(String)] : classes, at, into);
    }
  }
}

/** The tokens of one code block; a block node is highlighted once for its lifetime. */
function codeTokens(block: PMNode, defaultLanguage: string | null): Token[] {
  const known = tokensOf.get(block);
  if (known) return known;
  const language = (block.attrs.language as string | null) || defaultLanguage;
  const text = block.textContent;
  const tree: Root =
    language && lowlight.registered(language) ? lowlight.highlight(language, text) : lowlight.highlightAuto(text);
  const tokens: Token[] = [];
  collectTokens(tree.children as ElementContent[], [], { offset: 0 }, tokens);
  tokensOf.set(block, tokens);
  return tokens;
}

function blockDecorations(block: PMNode, start: number, defaultLanguage: string | null): Decoration[] {
  return codeTokens(block, defaultLanguage).map((t) => Decoration.inline(start + t.from, start + t.to, { class: t.className }));
}

/** Start positions (inside) of the code blocks of `type` that meet [from, to] of `doc`. */
function codeBlocksIn(doc: PMNode, type: NodeType, from: number, to: number, into: Set<number>): void {
  doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => {
    if (node.type === type) into.add(pos + 1);
    return !node.isTextblock;
  });
}

/** The code blocks a transaction changed or inserted, as start positions in its new document. */
function touchedCodeBlocks(tr: Transaction, type: NodeType): Set<number> {
  const touched = new Set<number>();
  tr.mapping.maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      codeBlocksIn(tr.doc, type, rest.map(newStart, -1) - 1, rest.map(newEnd, 1) + 1, touched);
    });
  });
  return touched;
}

export const codeHighlightKey = new PluginKey<DecorationSet>("tdl-code-highlight");

function codeHighlightPlugin(type: NodeType, defaultLanguage: string | null): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_, { doc }) => {
        const starts = new Set<number>();
        codeBlocksIn(doc, type, 0, doc.content.size, starts);
        const decorations = [...starts].flatMap((start) => blockDecorations(doc.nodeAt(start - 1)!, start, defaultLanguage));
        return DecorationSet.create(doc, decorations);
      },
      apply(tr, set) {
        if (!tr.docChanged) return set;
        let next = set.map(tr.mapping, tr.doc);
        for (const start of touchedCodeBlocks(tr, type)) {
          const block = tr.doc.nodeAt(start - 1)!;
          const end = start + block.content.size;
          next = next.remove(next.find(start, end)).add(tr.doc, blockDecorations(block, start, defaultLanguage));
        }
        return next;
      },
    },
    props: {
      decorations: (state) => codeHighlightKey.getState(state),
    },
  });
}

/** Code blocks highlighted with the grammars above. */
export const HighlightedCodeBlock = CodeBlockLowlight.extend({
  addProseMirrorPlugins() {
    // The inherited highlighter (the one plugin that decorates) walks the
    // whole document on every change; this one takes its place.
    const inherited = (this.parent?.() ?? []).filter((plugin) => !plugin.props.decorations);
    return [...inherited, codeHighlightPlugin(this.type, this.options.defaultLanguage ?? null)];
  },
}).configure({ lowlight });
