// What a note's markdown holds that the document has no node for is kept as
// it was written: a raw block (its lines, editable as source) or a raw inline
// piece (an atom showing its source), both written back byte for byte. A soft
// line break of a hard-wrapped paragraph is kept too: shown as a space,
// written as the line break it was.
import { Extension, mergeAttributes, Node } from "@tiptap/core";

/** Lines of markdown kept as written: a comment, unknown HTML, a reference definition, a deeper heading. */
export const RawBlock = Node.create({
  name: "rawBlock",
  group: "block",
  content: "text*",
  marks: "",
  code: true,
  defining: true,

  parseHTML() {
    return [{ tag: "pre[data-raw-block]", preserveWhitespace: "full", priority: 100 }];
  },

  renderHTML({ HTMLAttributes }) {
    return ["pre", mergeAttributes(HTMLAttributes, { "data-raw-block": "", class: "tdl-raw-block", style: RAW_SOURCE_STYLE }), 0];
  },
});

/** Whether raw inline source is a line-break element, shown as the break it makes. */
function isBreakElement(source: string): boolean {
  return /^<br\s*\/?>$/i.test(source);
}

/** The address and text of a markdown image at the start of raw source (a linked image's too), to show it. */
function imageIn(source: string): { src: string; alt: string } | null {
  const match = /^\[?!\[([^\]]*)\]\(\s*<?([^\s)>]+)/.exec(source);
  return match ? { alt: match[1], src: match[2] } : null;
}

/** Kept source reads quieter than the text around it; a kept image sits in the line like a badge. */
const RAW_SOURCE_STYLE = "opacity: 0.55";
const RAW_IMAGE_STYLE = "display: inline-block; height: 1.2em; width: auto; margin: 0; vertical-align: -0.2em";

/** A piece of a line kept as written: an unknown HTML tag, a linked image. */
export const RawInline = Node.create({
  name: "rawInline",
  group: "inline",
  inline: true,
  atom: true,

  addAttributes() {
    return {
      source: {
        default: "",
        parseHTML: (element: HTMLElement) => element.getAttribute("data-raw-inline") ?? "",
        renderHTML: (attributes: { source: string }) => ({ "data-raw-inline": attributes.source }),
      },
    };
  },

  parseHTML() {
    return [
      { tag: "span[data-raw-inline]", priority: 100 },
      { tag: "br[data-raw-inline]", priority: 100 },
      { tag: "img[data-raw-inline]", priority: 100 },
    ];
  },

  renderHTML({ node, HTMLAttributes }) {
    const source = String(node.attrs.source);
    if (isBreakElement(source)) return ["br", HTMLAttributes];
    // An image kept as written still shows as the image.
    const image = imageIn(source);
    if (image) {
      return ["img", mergeAttributes(HTMLAttributes, { ...image, class: "tdl-raw-inline tdl-raw-image", style: RAW_IMAGE_STYLE })];
    }
    return ["span", mergeAttributes(HTMLAttributes, { class: "tdl-raw-inline", style: RAW_SOURCE_STYLE }), source];
  },

  renderText({ node }) {
    return isBreakElement(String(node.attrs.source)) ? "\n" : String(node.attrs.source);
  },
});

/** The line break inside a hard-wrapped paragraph: a space on screen, a line break when written. */
export const SoftBreak = Node.create({
  name: "softBreak",
  group: "inline",
  inline: true,
  selectable: false,

  parseHTML() {
    return [{ tag: "span[data-soft-break]", priority: 100 }];
  },

  renderHTML() {
    return ["span", { "data-soft-break": "", class: "tdl-soft-break" }, " "];
  },

  renderText() {
    return " ";
  },
});

/**
 * A link remembers the form it was read in: a bare address (`bare`), or a
 * reference to a definition (`reference`: "[label]", "[]" or "" for the
 * label-less short form), to be written in that form again.
 */
export const LinkForms = Extension.create({
  name: "tdlLinkForms",

  addGlobalAttributes() {
    return [
      {
        types: ["link"],
        attributes: {
          bare: {
            default: false,
            parseHTML: (element: HTMLElement) => element.hasAttribute("data-bare"),
            renderHTML: (attributes: Record<string, unknown>) => (attributes.bare ? { "data-bare": "" } : {}),
          },
          reference: {
            default: null,
            parseHTML: (element: HTMLElement) => element.getAttribute("data-reference"),
            renderHTML: (attributes: Record<string, unknown>) =>
              typeof attributes.reference === "string" ? { "data-reference": attributes.reference } : {},
          },
        },
      },
    ];
  },
});
