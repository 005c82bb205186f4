// The block window: the stretch of top-level blocks drawn in full, about a
// screen and a half either side of the viewport, plus the blocks holding the
// selection's ends (so the caret can always be placed, and typing always
// lands in a drawn block). Every other block is a stand-in (see standIn.ts).
// The window is kept in document positions and mapped through changes; it is
// measured again, at most once an animation frame, when the page scrolls or
// the editor changes size, and moved only once the viewport comes within half
// a screen of its edge, so typing rarely moves it. After every view update
// in which blocks were drawn anew, the runs of stand-ins are laid out again,
// before the page is painted.
//
// The browser carries out line and page moves (arrows, PageUp/PageDown) over
// the drawn blocks only, so before it does, the window is widened at once in
// the direction of travel whenever the move may reach past its edge.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, TextSelection, type EditorState, type Selection } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { LIVE_BLOCK, layOutRuns, readLayout, rememberHeight, roomOf, runsChanged, standInBox } from "./standIn";

interface Span {
  from: number;
  to: number;
}

interface BlockWindowState extends Span {
  decorations: DecorationSet;
}

export const blockWindowKey = new PluginKey<BlockWindowState>("tdl-block-window");

/** Drawn before the viewport is known: about three screens of text from the top. */
const FIRST_SPAN = 6000;
/** Screens drawn beyond either edge of the viewport when the window moves. */
const DRAWN_MARGIN = 1.5;
/** The window moves once less than this many screens are drawn beyond an edge of the viewport. */
const KEPT_MARGIN = 0.5;
/** A window more than this many times the size it needs is narrowed. */
const OVERSIZE = 3;

/** Keys the browser moves the caret up or down with, the way they go, and how far they may take it, in screens. */
const TRAVEL_KEYS: Record<string, { direction: 1 | -1; reach: number }> = {
  ArrowDown: { direction: 1, reach: 0.5 },
  ArrowUp: { direction: -1, reach: 0.5 },
  PageDown: { direction: 1, reach: 1.5 },
  PageUp: { direction: -1, reach: 1.5 },
};

/** The top-level blocks holding the selection's ends, as [position, block] pairs. */
function selectionBlocks(selection: Selection): [number, PMNode][] {
  const found: [number, PMNode][] = [];
  const { $from, $to } = selection;
  if ($from.depth > 0) found.push([$from.before(1), $from.node(1)]);
  else if ($from.nodeAfter) found.push([$from.pos, $from.nodeAfter]);
  if ($to.depth > 0) found.push([$to.before(1), $to.node(1)]);
  else if ($to.nodeBefore) found.push([$to.pos - $to.nodeBefore.nodeSize, $to.nodeBefore]);
  return found;
}

/** Whether `decorations` mark exactly the blocks of `live` (by start position). */
function marksExactly(decorations: DecorationSet, live: Map<number, PMNode>): boolean {
  const marked = decorations.find();
  return marked.length === live.size && marked.every((d) => live.get(d.from)?.nodeSize === d.to - d.from);
}

/**
 * The window over `span` of `doc`. `kept` is the last window's set mapped
 * onto `doc`: taken as it is when it marks the same blocks, as it does for
 * typing, since building a set afresh walks the whole document.
 */
function windowState(doc: PMNode, selection: Selection, span: Span, kept: DecorationSet | null): BlockWindowState {
  const from = Math.max(0, Math.min(span.from, doc.content.size));
  const to = Math.max(from, Math.min(span.to, doc.content.size));
  const live = new Map<number, PMNode>();
  if (to > from)
    doc.nodesBetween(from, to, (block, pos) => {
      live.set(pos, block);
      return false;
    });
  for (const [pos, block] of selectionBlocks(selection)) live.set(pos, block);
  if (kept && marksExactly(kept, live)) return { from, to, decorations: kept };
  const decorations = [...live].map(([pos, block]) => Decoration.node(pos, pos + block.nodeSize, {}, LIVE_BLOCK));
  return { from, to, decorations: DecorationSet.create(doc, decorations) };
}

/** Where the top-level block at `pos` is drawn, relative to the viewport. */
function blockBox(view: EditorView, pos: number): { top: number; bottom: number } | null {
  const dom = view.nodeDOM(pos);
  if (!(dom instanceof HTMLElement)) return null;
  return standInBox(view, dom) ?? dom.getBoundingClientRect();
}

/** The first of `count` indices for which `test` holds, when it holds for all after it too (`count` if none). */
function firstWhere(count: number, test: (index: number) => boolean): number {
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (test(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}

/**
 * The positions spanned by the top-level blocks that meet the viewport
 * widened by `margin` screens at both ends (reads layout); null when a block
 * is not drawn where it can be measured.
 */
function blocksInView(view: EditorView, starts: readonly number[], margin: number): Span | null {
  const screen = window.innerHeight;
  const top = -margin * screen;
  const bottom = (1 + margin) * screen;
  let unmeasured = false;
  const box = (index: number) => {
    const found = blockBox(view, starts[index]);
    if (!found) unmeasured = true;
    return found ?? { top: 0, bottom: 0 };
  };
  const count = starts.length;
  const first = Math.min(count - 1, firstWhere(count, (i) => box(i).bottom >= top));
  const last = Math.max(first, firstWhere(count, (i) => box(i).top > bottom) - 1);
  if (unmeasured) return null;
  const { doc } = view.state;
  return { from: starts[first], to: starts[last] + doc.child(last).nodeSize };
}

/** Keeps the room taken by the drawn blocks of `old` that `next` leaves out. */
function rememberLeaving(view: EditorView, old: Span, next: Span): void {
  view.state.doc.nodesBetween(old.from, old.to, (block, pos) => {
    if (pos + block.nodeSize <= next.from || pos >= next.to) {
      const dom = view.nodeDOM(pos);
      if (dom instanceof HTMLElement) rememberHeight(view, block, dom);
    }
    return false;
  });
}

/**
 * The selection the page shows, when the browser has moved it (a key's move
 * or a drag) and the editor has not taken that in yet; null when the editor's
 * own selection is shown, or is not a text selection.
 */
function unreadDomSelection(view: EditorView): Selection | null {
  const shown = document.getSelection();
  const { selection, doc } = view.state;
  if (!(selection instanceof TextSelection) || !shown?.anchorNode || !shown.focusNode) return null;
  if (!view.dom.contains(shown.anchorNode) || !view.dom.contains(shown.focusNode)) return null;
  const anchor = view.posAtDOM(shown.anchorNode, shown.anchorOffset);
  const head = view.posAtDOM(shown.focusNode, shown.focusOffset);
  if (anchor === selection.anchor && head === selection.head) return null;
  return TextSelection.between(doc.resolve(anchor), doc.resolve(head));
}

/**
 * Moves the window to `next`, keeping the room of the blocks that leave it.
 * Drawing puts the editor's selection back on the page, so a selection the
 * browser moved and the editor has not read yet (a key held down, the page
 * scrolled by a page move) is taken in first, or the caret would jump back.
 */
function moveWindow(view: EditorView, current: Span, next: Span): void {
  rememberLeaving(view, current, next);
  const tr = view.state.tr.setMeta(blockWindowKey, next).setMeta("addToHistory", false);
  const shown = unreadDomSelection(view);
  view.dispatch(shown ? tr.setSelection(shown) : tr);
}

/**
 * Where the caret is now. While a key repeats, the browser may have moved the
 * selection without the editor having taken it in yet, so it is read from the
 * page when it is in the editor.
 */
function caretPos(view: EditorView): number {
  return (unreadDomSelection(view) ?? view.state.selection).head;
}

/**
 * The stretch of top-level blocks from the one holding `pos` to the first
 * lying at least `distance` px (by their reckoned room) from it in
 * `direction`, or the document's end.
 */
function stretchFrom(view: EditorView, pos: number, direction: 1 | -1, distance: number): Span {
  const { doc } = view.state;
  const $pos = doc.resolve(pos);
  let index = Math.min($pos.index(0), doc.childCount - 1);
  const blockFrom = $pos.posAtIndex(index, 0);
  const blockTo = blockFrom + doc.child(index).nodeSize;
  let edge = direction > 0 ? blockTo : blockFrom;
  for (let travelled = 0; travelled < distance; ) {
    index += direction;
    if (index < 0 || index >= doc.childCount) break;
    const block = doc.child(index);
    edge += direction * block.nodeSize;
    travelled += roomOf(view, block);
  }
  return direction > 0 ? { from: blockFrom, to: edge } : { from: edge, to: blockTo };
}

/**
 * Makes sure the blocks the key of `event` may move the caret into are drawn
 * before the browser moves it: when the move may reach past the window, the
 * window is widened (or, when the caret is away from it, set) to reach a
 * margin further in the direction of travel.
 */
function drawAheadOfKey(view: EditorView, event: KeyboardEvent): void {
  const travel = TRAVEL_KEYS[event.key];
  const current = blockWindowKey.getState(view.state);
  if (!travel || !current || view.composing || view.state.doc.childCount === 0) return;
  const screen = window.innerHeight;
  const caret = caretPos(view);
  const reached = stretchFrom(view, caret, travel.direction, travel.reach * screen);
  if (reached.from >= current.from && reached.to <= current.to) return;
  const ahead = stretchFrom(view, caret, travel.direction, (travel.reach + DRAWN_MARGIN) * screen);
  const joins = ahead.from <= current.to && ahead.to >= current.from;
  const next = joins ? { from: Math.min(ahead.from, current.from), to: Math.max(ahead.to, current.to) } : ahead;
  moveWindow(view, current, next);
}

/** Measures the viewport once an animation frame at most, and moves the window when it has to. */
function windowKeeper(view: EditorView) {
  let frame = 0;

  const measure = () => {
    frame = 0;
    // A composition is never disturbed; the next scroll or resize measures again.
    if (view.isDestroyed || !view.dom.isConnected || view.composing) return;
    // Not laid out (hidden): nothing to measure; it is measured again once shown.
    if (view.dom.getClientRects().length === 0) return;
    const current = blockWindowKey.getState(view.state);
    const { doc } = view.state;
    if (!current || doc.childCount === 0) return;
    if (readLayout(view)) layOutRuns(view);
    const starts: number[] = [];
    doc.forEach((_, offset) => starts.push(offset));
    const needed = blocksInView(view, starts, KEPT_MARGIN);
    if (!needed) return;
    const covered = needed.from >= current.from && needed.to <= current.to;
    const oversized = current.to - current.from > OVERSIZE * (needed.to - needed.from);
    if (covered && !oversized) return;
    const next = blocksInView(view, starts, DRAWN_MARGIN);
    if (!next) return;
    moveWindow(view, current, next);
  };
  const schedule = () => {
    if (!frame) frame = requestAnimationFrame(measure);
  };
  const onScroll = (event: Event) => {
    const target = event.target;
    if (target === document || (target instanceof Node && target.contains(view.dom))) schedule();
  };

  window.addEventListener("scroll", onScroll, { capture: true, passive: true });
  window.addEventListener("resize", schedule);
  // The editor's height changes with what is typed, pasted or drawn in full, and with its font.
  const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
  resize?.observe(view.dom);
  layOutRuns(view);
  schedule();
  return {
    update(_: EditorView, previous: EditorState) {
      // Runs change only when blocks are drawn anew (or come and go), not while typing in one.
      if (runsChanged(view) || view.state.doc.childCount !== previous.doc.childCount) layOutRuns(view);
    },
    destroy() {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", onScroll, { capture: true });
      window.removeEventListener("resize", schedule);
      resize?.disconnect();
    },
  };
}

export const BlockWindow = Extension.create({
  name: "tdlBlockWindow",

  addProseMirrorPlugins() {
    return [
      new Plugin<BlockWindowState>({
        key: blockWindowKey,
        state: {
          init: (_, { doc, selection }) => windowState(doc, selection, { from: 0, to: FIRST_SPAN }, null),
          apply(tr, prev, _old, state) {
            const moved = tr.getMeta(blockWindowKey) as Span | undefined;
            if (moved) return windowState(state.doc, state.selection, moved, null);
            if (!tr.docChanged && !tr.selectionSet) return prev;
            const span = { from: tr.mapping.map(prev.from, -1), to: tr.mapping.map(prev.to, 1) };
            return windowState(state.doc, state.selection, span, prev.decorations.map(tr.mapping, tr.doc));
          },
        },
        props: {
          decorations: (state) => blockWindowKey.getState(state)?.decorations,
          // Never handles the key: the browser moves the caret, over blocks now drawn.
          handleKeyDown: (view, event) => {
            drawAheadOfKey(view, event);
            return false;
          },
        },
        view: windowKeeper,
      }),
    ];
  },
});
