// Top-level blocks away from the viewport are drawn as stand-ins: empty
// elements of the block's own tag, with none of its content, so a long note
// costs the browser and the view about as much as a short one. A stand-in
// takes no room of its own (it is not laid out at all); the first of each run
// of consecutive stand-ins takes the room of the whole run, from the heights
// its blocks were last drawn at, or a guess. Which blocks are drawn in full
// is decided by the block window (a node decoration marks each one); this
// module draws either form and keeps the heights.
import type { Node as NodeExtension, NodeViewRenderer, NodeViewRendererProps } from "@tiptap/core";
import { DOMSerializer, type Node as PMNode } from "@tiptap/pm/model";
import type { Decoration, EditorView, NodeView } from "@tiptap/pm/view";

/** What the node decoration that asks for a block to be drawn in full carries. */
export const LIVE_BLOCK = { tdlLiveBlock: true } as const;

const STAND_IN_CLASS = "tdl-stand-in";
/** The first stand-in of a run, which takes the room of all of it. */
const RUN_CLASS = "tdl-stand-in-run";

function isLive(decorations: readonly Decoration[]): boolean {
  return decorations.some((decoration) => (decoration.spec as Partial<typeof LIVE_BLOCK>).tdlLiveBlock === true);
}

/** What the room of a block away from the viewport is reckoned from. */
interface Layout {
  /** Width, font and spacing of the editable element, as one key. */
  key: string;
  charsPerLine: number;
  lineHeight: number;
  /** The space above a block, after the one before it. */
  blockGap: number;
  /** The room blocks took when last drawn (height and the space above), in px, for this layout. */
  measured: WeakMap<PMNode, number>;
  /** Stand-ins or drawn blocks came or went since the runs were last laid out. */
  changed: boolean;
}

const layouts = new WeakMap<EditorView, Layout>();
/** The block behind each stand-in element. */
const standInBlocks = new WeakMap<Element, PMNode>();

/** Guesses until the editable element has been measured: a 20 px font. */
const GUESSED = { charsPerLine: 60, lineHeight: 32, blockGap: 32 };
/** The advance of a character in the editor's (monospaced) fonts, in em. */
const CHAR_WIDTH_EM = 0.6;
/** The space between blocks, in em (see the stylesheet). */
const BLOCK_GAP_EM = 1.6;

function layoutOf(view: EditorView): Layout {
  let layout = layouts.get(view);
  if (!layout) {
    layout = { key: "", ...GUESSED, measured: new WeakMap(), changed: true };
    layouts.set(view, layout);
  }
  return layout;
}

/**
 * Reads the editable element's width and font; when they changed, the rooms
 * measured before no longer hold and are forgotten, and the runs must be laid
 * out again (says true). Call where layout may be read (in an animation
 * frame, not during a view update).
 */
export function readLayout(view: EditorView): boolean {
  const style = getComputedStyle(view.dom);
  const fontSize = parseFloat(style.fontSize) || 16;
  const spacing = parseFloat(style.letterSpacing) || 0;
  const width = view.dom.clientWidth;
  const key = `${width}/${fontSize}/${spacing}/${style.lineHeight}`;
  const layout = layoutOf(view);
  if (layout.key === key) return false;
  layout.key = key;
  layout.charsPerLine = width > 0 ? Math.max(1, Math.floor(width / (CHAR_WIDTH_EM * fontSize + spacing))) : GUESSED.charsPerLine;
  layout.lineHeight = parseFloat(style.lineHeight) || 1.6 * fontSize;
  layout.blockGap = BLOCK_GAP_EM * fontSize;
  layout.measured = new WeakMap();
  return true;
}

/** Keeps the room a drawn block takes, as it is about to become a stand-in. */
export function rememberHeight(view: EditorView, block: PMNode, dom: HTMLElement): void {
  if (standInBlocks.has(dom)) return;
  const above = parseFloat(getComputedStyle(dom).marginTop) || 0;
  layoutOf(view).measured.set(block, dom.offsetHeight + above);
}

/** Lines a block would take: each text block at least one, wrapped at the guessed line length. */
function guessedLines(block: PMNode, charsPerLine: number): number {
  if (block.isTextblock) return Math.max(1, Math.ceil(block.content.size / charsPerLine));
  let lines = 0;
  block.descendants((child) => {
    if (!child.isTextblock) return true;
    lines += Math.max(1, Math.ceil(child.content.size / charsPerLine));
    return false;
  });
  return Math.max(1, lines);
}

function room(layout: Layout, block: PMNode): number {
  return layout.measured.get(block) ?? guessedLines(block, layout.charsPerLine) * layout.lineHeight + layout.blockGap;
}

/** The room a top-level block takes, as last measured or guessed (reads no layout). */
export function roomOf(view: EditorView, block: PMNode): number {
  return room(layoutOf(view), block);
}

/** Where a stand-in's block would be, relative to the viewport; null for any other element. */
export function standInBox(view: EditorView, element: Element): { top: number; bottom: number } | null {
  const block = standInBlocks.get(element);
  if (!block) return null;
  const layout = layoutOf(view);
  let head: Element | null = element;
  while (head && !head.classList.contains(RUN_CLASS)) head = head.previousElementSibling;
  if (!head) return null;
  let top = head.getBoundingClientRect().top;
  for (let before: Element | null = head; before && before !== element; before = before.nextElementSibling) {
    const passed = standInBlocks.get(before);
    if (passed) top += room(layout, passed);
  }
  return { top, bottom: top + room(layout, block) };
}

/** Whether stand-ins or drawn blocks came or went since the runs were last laid out. */
export function runsChanged(view: EditorView): boolean {
  return layoutOf(view).changed;
}

/** Gives the first stand-in of each run the room of the whole run, and the others none. */
export function layOutRuns(view: EditorView): void {
  const layout = layoutOf(view);
  layout.changed = false;
  let head: HTMLElement | null = null;
  let total = 0;
  const closeRun = () => {
    if (head && head.style.height !== `${total}px`) head.style.height = `${total}px`;
    head = null;
    total = 0;
  };
  for (let element = view.dom.firstElementChild; element; element = element.nextElementSibling) {
    const block = standInBlocks.get(element);
    if (!block) {
      closeRun();
      continue;
    }
    const first = head === null;
    if (first) head = element as HTMLElement;
    if (first !== element.classList.contains(RUN_CLASS)) element.classList.toggle(RUN_CLASS, first);
    total += room(layout, block);
  }
  closeRun();
}

function standIn(block: PMNode, view: EditorView): NodeView {
  const { dom } = DOMSerializer.renderSpec(document, block.type.spec.toDOM!(block));
  const element = dom as HTMLElement;
  element.classList.add(STAND_IN_CLASS);
  standInBlocks.set(element, block);
  const layout = layoutOf(view);
  layout.changed = true;
  return {
    dom: element,
    // A changed block is drawn again, in whichever form its decorations ask for.
    update: (next, decorations) => next === block && !isLive(decorations),
    ignoreMutation: () => true,
    destroy: () => {
      layout.changed = true;
    },
  };
}

function fullBlock(block: PMNode, view: EditorView): NodeView {
  const { dom, contentDOM } = DOMSerializer.renderSpec(document, block.type.spec.toDOM!(block));
  const layout = layoutOf(view);
  layout.changed = true;
  let current = block;
  return {
    dom,
    contentDOM,
    update: (next, decorations) => {
      if (!next.sameMarkup(current) || !isLive(decorations)) return false;
      current = next;
      return true;
    },
    destroy: () => {
      layout.changed = true;
    },
  };
}

/**
 * The node view of a block type that may stand in for itself: top-level
 * blocks are drawn in full or as a stand-in, nested ones as usual (null).
 */
function windowedBlockView({ node, view, getPos, decorations }: NodeViewRendererProps): NodeView | null {
  const pos = getPos();
  if (pos === undefined || view.state.doc.resolve(pos).depth > 0) return null;
  return isLive(decorations) ? fullBlock(node, view) : standIn(node, view);
}

/** The block extension `extension`, its top-level blocks drawn in full only near the viewport. */
export function windowed<Options, Storage>(extension: NodeExtension<Options, Storage>): NodeExtension<Options, Storage> {
  // Null for a nested block draws it the default way.
  return extension.extend({ addNodeView: () => windowedBlockView as NodeViewRenderer });
}
