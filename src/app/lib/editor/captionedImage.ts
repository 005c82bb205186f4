// The block image with a caption (its title), an alignment and a width the
// user can set. Stored as an HTML img (see the markdown writer).
import { Image } from "@tiptap/extension-image";

export type ImageAlign = "left" | "center" | "right";

export const CaptionedImageExtension = Image.extend({
  addOptions() {
    return { ...this.parent!(), inline: false, allowBase64: false };
  },

  addAttributes() {
    return {
      src: { default: null },
      alt: { default: null },
      title: { default: null },
      width: {
        default: null,
        parseHTML: (element: HTMLElement) => element.style.width || element.getAttribute("width") || null,
        renderHTML: (attributes: { width: string | null }) => {
          if (!attributes.width) return {};
          // A bare number is a width in pixels, as the img element's own attribute reads it.
          return { style: `width: ${attributes.width}${/^\d+$/.test(attributes.width) ? "px" : ""}` };
        },
      },
      align: {
        default: "center",
        parseHTML: (element: HTMLElement) => {
          const align = element.getAttribute("data-align");
          return align === "left" || align === "right" ? align : "center";
        },
        renderHTML: (attributes: { align: ImageAlign }) =>
          attributes.align !== "center" ? { "data-align": attributes.align } : {},
      },
      // Read from markdown's own image form, and written in it again while it holds no more than that form can.
      markdown: {
        default: false,
        parseHTML: (element: HTMLElement) => element.hasAttribute("data-markdown"),
        renderHTML: (attributes: { markdown: boolean }) => (attributes.markdown ? { "data-markdown": "" } : {}),
      },
      caption: {
        default: true,
        parseHTML: (element: HTMLElement) => element.getAttribute("data-caption") !== "off",
        renderHTML: (attributes: { caption: boolean }) => (attributes.caption ? {} : { "data-caption": "off" }),
      },
    };
  },
});
