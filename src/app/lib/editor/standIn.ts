// Top-level blocks away from the viewport are drawn as stand-ins: an empty
// element of the block's own tag and height, with none of its content, so a
// long note costs the browser and the view about as much as a short one.
// Which blocks are drawn in full is decided by the block window (a node
// decoration marks each one); this module draws either form and keeps the
// heights the stand-ins take.
import type { Node as NodeExtension, NodeViewRenderer, NodeViewRendererProps } from "@tiptap/core";
import { DOMSerializer, type Node as PMNode } from "@tiptap/pm/model";
import type { Decoration, EditorView, NodeView } from "@tiptap/pm/view";

/** The spec of the node decoration that asks for a block to be drawn in full. */
export const LIVE_BLOCK = { tdlLiveBlock: true } as const;

export const STAND_IN_CLASS = "tdl-stand-in";

function isLive(decorations: readonly Decoration[]): boolean {
  return decorations.some((decoration) => (decoration.spec as Partial<typeof LIVE_BLOCK>).tdlLiveBlock === true);
}

/** What the height of an unmeasured block is guessed from. */
interface Layout {
  /** Width, font size and spacing of the editable element, as one key. */
  key: string;
  charsPerLine: number;
  /** Heights of blocks last seen drawn in full, in px (border box), for this layout. */
  measured: WeakMap<PMNode, number>;
}

const layouts = new WeakMap<EditorView, Layout>();

const GUESSED_CHARS_PER_LINE = 60;
/** The advance of a character in the editor's (monospaced) fonts, in em. */
const CHAR_WIDTH_EM = 0.6;

function layoutOf(view: EditorView): Layout {
  let layout = layouts.get(view);
  if (!layout) {
    layout = { key: "", charsPerLine: GUESSED_CHARS_PER_LINE, measured: new WeakMap() };
    layouts.set(view, layout);
  }
  return layout;
}

/**
 * Reads the editable element's width and font; when they changed, the
 * heights measured before no longer hold and are forgotten. Call where
 * layout may be read (in an animation frame, not during a view update).
 */
export function readLayout(view: EditorView): void {
  const style = getComputedStyle(view.dom);
  const fontSize = parseFloat(style.fontSize) || 16;
  const spacing = parseFloat(style.letterSpacing) || 0;
  const width = view.dom.clientWidth;
  const key = `${width}/${fontSize}/${spacing}`;
  const layout = layoutOf(view);
  if (layout.key === key) return;
  layout.key = key;
  layout.charsPerLine = width > 0 ? Math.max(1, Math.floor(width / (CHAR_WIDTH_EM * fontSize + spacing))) : GUESSED_CHARS_PER_LINE;
  layout.measured = new WeakMap();
}

/** Keeps the drawn height of a block that is about to become a stand-in. */
export function rememberHeight(view: EditorView, block: PMNode, dom: HTMLElement): void {
  if (!dom.classList.contains(STAND_IN_CLASS)) layoutOf(view).measured.set(block, dom.offsetHeight);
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

function standIn(block: PMNode, view: EditorView): NodeView {
  const { dom } = DOMSerializer.renderSpec(document, block.type.spec.toDOM!(block));
  const element = dom as HTMLElement;
  element.classList.add(STAND_IN_CLASS);
  const layout = layoutOf(view);
  const measured = layout.measured.get(block);
  if (measured !== undefined) {
    element.style.boxSizing = "border-box";
    element.style.height = `${measured}px`;
  } else {
    element.style.height = `${guessedLines(block, layout.charsPerLine)}lh`;
  }
  return {
    dom: element,
    // A changed block is drawn again, in whichever form its decorations ask for.
    update: (next, decorations) => next === block && !isLive(decorations),
    ignoreMutation: () => true,
  };
}

function fullBlock(block: PMNode): NodeView {
  const { dom, contentDOM } = DOMSerializer.renderSpec(document, block.type.spec.toDOM!(block));
  let current = block;
  return {
    dom,
    contentDOM,
    update: (next, decorations) => {
      if (!next.sameMarkup(current) || !isLive(decorations)) return false;
      current = next;
      return true;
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
  return isLive(decorations) ? fullBlock(node) : standIn(node, view);
}

/** The block extension `extension`, its top-level blocks drawn in full only near the viewport. */
export function windowed<Options, Storage>(extension: NodeExtension<Options, Storage>): NodeExtension<Options, Storage> {
  // Null for a nested block draws it the default way.
  return extension.extend({ addNodeView: () => windowedBlockView as NodeViewRenderer });
}
