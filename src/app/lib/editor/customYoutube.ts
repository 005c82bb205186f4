// The YouTube embed with the alignment, caption and width of the other media.
import { Youtube } from "@tiptap/extension-youtube";

function frameWidth(element: HTMLElement): string {
  return element.style.width || element.getAttribute("width") || "100%";
}

export const CustomYoutube = Youtube.extend({
  addOptions() {
    return { ...this.parent!(), width: "100%" as unknown as number, height: 480 };
  },

  addAttributes() {
    return {
      ...this.parent!(),
      // The address is kept as written; the embed form is made when writing.
      src: {
        default: "",
        parseHTML: (element: HTMLElement) => element.getAttribute("src") ?? "",
      },
      width: {
        default: "100%",
        parseHTML: frameWidth,
      },
      align: {
        default: "center",
        parseHTML: (element: HTMLElement) => element.getAttribute("align") || "center",
        renderHTML: (attributes: { align: string }) => (attributes.align !== "center" ? { align: attributes.align } : {}),
      },
      title: {
        default: "",
        parseHTML: (element: HTMLElement) => element.getAttribute("title") || "",
        renderHTML: (attributes: { title: string }) => (attributes.title ? { title: attributes.title } : {}),
      },
      caption: {
        default: true,
        parseHTML: (element: HTMLElement) => element.getAttribute("data-caption") !== "off",
        renderHTML: (attributes: { caption: boolean }) => (attributes.caption ? {} : { "data-caption": "off" }),
      },
    };
  },
});
