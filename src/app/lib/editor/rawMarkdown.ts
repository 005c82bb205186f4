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
    return ["pre", mergeAttributes(HTMLAttributes, { "data-raw-block": "", class: "tdl-raw-block" }), 0];
  },
});

/** Whether raw inline source is a line-break element, shown as the break it makes. */
function isBreakElement(source: string): boolean {
  return /^<br\s*\/?>$/i.test(source);
}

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
    ];
  },

  renderHTML({ node, HTMLAttributes }) {
    const source = String(node.attrs.source);
    if (isBreakElement(source)) return ["br", HTMLAttributes];
    return ["span", mergeAttributes(HTMLAttributes, { class: "tdl-raw-inline" }), source];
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

/** A link read from a bare address remembers it, to be written bare again. */
export const BareLinks = Extension.create({
  name: "tdlBareLinks",

  addGlobalAttributes() {
    return [
      {
        types: ["link"],
        attributes: {
          bare: {
            default: false,
            parseHTML: (element: HTMLElement) => element.hasAttribute("data-bare"),
            renderHTML: (attributes: { bare: boolean }) => (attributes.bare ? { "data-bare": "" } : {}),
          },
        },
      },
    ];
  },
});
