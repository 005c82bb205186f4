// Focus mode: while it is on, the editable element carries the class
// "tdl-focus-on", under which the stylesheet dims all text, and the sentence
// being written carries the one decoration "tdl-lit" that gives it back its
// colour. Only the block holding the caret is read per transaction, so
// typing and opening cost the same in a long note as in a short one.
import { Extension } from "@tiptap/core";
import type { Mark, Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { findSentence } from "./sentence";

export const focusModeKey = new PluginKey<FocusModeState>("tdl-focus-mode");

export interface FocusModeState {
  enabled: boolean;
  /** The current sentence, lit (empty while focus mode is off). */
  decorations: DecorationSet;
}

interface Stretch {
  from: number;
  to: number;
}

const FOCUS_CLASS = "tdl-focus-on";
const LIT = { class: "tdl-lit" };
const OFF: FocusModeState = { enabled: false, decorations: DecorationSet.empty };

/** The text of a block with one character per document position (leaves as placeholders). */
function blockText(block: PMNode): string {
  return block.textBetween(0, block.content.size, undefined, (leaf) => (leaf.type.name === "hardBreak" ? "\n" : "\ufffc"));
}

/** Offsets within `block` of the links in it, each the run of text carrying one link mark. */
function linkRuns(block: PMNode): Stretch[] {
  const runs: Stretch[] = [];
  let open: { mark: Mark; range: Stretch } | null = null;
  block.forEach((child, offset) => {
    const mark = child.marks.find((m) => m.type.name === "link") ?? null;
    if (open && mark && open.mark.eq(mark)) {
      open.range.to = offset + child.nodeSize;
      return;
    }
    open = mark ? { mark, range: { from: offset, to: offset + child.nodeSize } } : null;
    if (open) runs.push(open.range);
  });
  return runs;
}

/**
 * The lit stretches of a text block for a caret at `offset`: its sentence,
 * less any link that reaches outside it (a link with dimmed text is dimmed
 * as a whole). Code is never dimmed, so a code block needs nothing lit.
 */
function litStretches(block: PMNode, offset: number): Stretch[] {
  if (block.type.spec.code || block.content.size === 0) return [];
  const { start, end } = findSentence(blockText(block), offset);
  let stretches: Stretch[] = [{ from: start, to: end }];
  for (const link of linkRuns(block)) {
    const overlaps = link.from < end && link.to > start;
    if (!overlaps || (link.from >= start && link.to <= end)) continue;
    stretches = stretches.flatMap((r) => [
      { from: r.from, to: Math.min(r.to, link.from) },
      { from: Math.max(r.from, link.to), to: r.to },
    ]);
  }
  return stretches.filter((r) => r.to > r.from);
}

function currentLit(state: EditorState): Stretch[] {
  const $head = state.selection.$head;
  if (!$head.parent.isTextblock) return [];
  const start = $head.start();
  return litStretches($head.parent, $head.parentOffset).map((r) => ({ from: start + r.from, to: start + r.to }));
}

function lit(state: EditorState): FocusModeState {
  const decorations = currentLit(state).map((r) => Decoration.inline(r.from, r.to, LIT));
  return { enabled: true, decorations: DecorationSet.create(state.doc, decorations) };
}

export const FocusMode = Extension.create({
  name: "tdlFocusMode",

  addProseMirrorPlugins() {
    return [
      new Plugin<FocusModeState>({
        key: focusModeKey,
        state: {
          init: () => OFF,
          apply(tr, prev, _oldState, state) {
            const wanted = tr.getMeta(focusModeKey) as boolean | undefined;
            const enabled = wanted ?? prev.enabled;
            if (!enabled) return OFF;
            if (prev.enabled && !tr.docChanged && !tr.selectionSet) return prev;
            return lit(state);
          },
        },
        props: {
          decorations: (state) => focusModeKey.getState(state)?.decorations,
          attributes: (state): Record<string, string> =>
            focusModeKey.getState(state)?.enabled ? { class: FOCUS_CLASS } : {},
        },
      }),
    ];
  },
});

/** The transaction that switches focus mode on or off. */
export function setFocusMode(tr: Transaction, enabled: boolean): Transaction {
  return tr.setMeta(focusModeKey, enabled);
}
