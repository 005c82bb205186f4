// Focus mode: every text outside the sentence being written carries the
// class "tdl-dim". The decorations are kept across transactions and only the
// blocks a transaction touches (and the old and new current blocks) are
// redone, so typing costs the same in a long note as in a short one.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { findSentence } from "./sentence";

export const focusModeKey = new PluginKey<FocusModeState>("tdl-focus-mode");

export interface FocusModeState {
  enabled: boolean;
  decorations: DecorationSet;
  /** Start of the text block holding the selection head, when focus mode is on. */
  current: number | null;
}

const DIM = { class: "tdl-dim" };

/** The text of a block with one character per document position (leaves as placeholders). */
export function blockText(block: PMNode): string {
  return block.textBetween(0, block.content.size, undefined, (leaf) => (leaf.type.name === "hardBreak" ? "\n" : "\ufffc"));
}

/** The sentence around the selection head, as document positions. */
function currentSentence(state: EditorState): { from: number; to: number } | null {
  const $head = state.selection.$head;
  if (!$head.parent.isTextblock) return null;
  const start = $head.start();
  const { start: from, end: to } = findSentence(blockText($head.parent), $head.parentOffset);
  return { from: start + from, to: start + to };
}

/** The dimmed ranges of one text block starting at `start` (inside its content). */
function blockDecorations(block: PMNode, start: number, sentence: { from: number; to: number } | null): Decoration[] {
  if (block.type.spec.code || block.content.size === 0) return [];
  const end = start + block.content.size;
  if (!sentence || sentence.from < start || sentence.to > end) return [Decoration.inline(start, end, DIM)];
  const out: Decoration[] = [];
  if (sentence.from > start) out.push(Decoration.inline(start, sentence.from, DIM));
  if (sentence.to < end) out.push(Decoration.inline(sentence.to, end, DIM));
  return out;
}

function fullSet(state: EditorState): FocusModeState {
  const sentence = currentSentence(state);
  const decorations: Decoration[] = [];
  state.doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    decorations.push(...blockDecorations(node, pos + 1, sentence));
    return false;
  });
  return {
    enabled: true,
    decorations: DecorationSet.create(state.doc, decorations),
    current: currentBlockStart(state),
  };
}

function currentBlockStart(state: EditorState): number | null {
  const $head = state.selection.$head;
  return $head.parent.isTextblock ? $head.start() : null;
}

/** Start positions (inside) of the text blocks that meet [from, to]. */
function textblocksAround(doc: PMNode, from: number, to: number, into: Set<number>): void {
  const lo = Math.max(0, from - 1);
  const hi = Math.min(doc.content.size, to + 1);
  doc.nodesBetween(lo, hi, (node, pos) => {
    if (!node.isTextblock) return true;
    into.add(pos + 1);
    return false;
  });
}

function update(tr: Transaction, prev: FocusModeState, state: EditorState): FocusModeState {
  const touched = new Set<number>();
  tr.mapping.maps.forEach((map, i) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      const rest = tr.mapping.slice(i + 1);
      textblocksAround(state.doc, rest.map(newStart, -1), rest.map(newEnd, 1), touched);
    });
  });
  if (prev.current !== null) {
    const old = tr.mapping.mapResult(prev.current, -1);
    if (!old.deleted) textblocksAround(state.doc, old.pos, old.pos, touched);
  }
  const current = currentBlockStart(state);
  if (current !== null) touched.add(current);

  let decorations = prev.decorations.map(tr.mapping, tr.doc);
  const sentence = currentSentence(state);
  for (const start of touched) {
    const $start = state.doc.resolve(start);
    const block = $start.parent;
    if (!block.isTextblock || $start.start() !== start) continue;
    const end = start + block.content.size;
    decorations = decorations.remove(decorations.find(start, end));
    decorations = decorations.add(state.doc, blockDecorations(block, start, sentence));
  }
  return { enabled: true, decorations, current };
}

export const FocusMode = Extension.create({
  name: "tdlFocusMode",

  addProseMirrorPlugins() {
    return [
      new Plugin<FocusModeState>({
        key: focusModeKey,
        state: {
          init: () => ({ enabled: false, decorations: DecorationSet.empty, current: null }),
          apply(tr, prev, _oldState, state) {
            const wanted = tr.getMeta(focusModeKey) as boolean | undefined;
            if (wanted !== undefined && wanted !== prev.enabled) {
              return wanted ? fullSet(state) : { enabled: false, decorations: DecorationSet.empty, current: null };
            }
            if (!prev.enabled || (!tr.docChanged && !tr.selectionSet)) return prev;
            return update(tr, prev, state);
          },
        },
        props: {
          decorations: (state) => focusModeKey.getState(state)?.decorations,
        },
      }),
    ];
  },
});

/** The transaction that switches focus mode on or off. */
export function setFocusMode(tr: Transaction, enabled: boolean): Transaction {
  return tr.setMeta(focusModeKey, enabled);
}
