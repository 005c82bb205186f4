// Whether a list was stored tight: no item holds a paragraph of its own. The
// markdown extension's reading looks for paragraphs anywhere inside the list,
// so a tight list around a loose nested one would read as loose; the reader
// marks every list from its own items first.
import { Extension } from "@tiptap/core";
import { TaskList } from "@tiptap/extension-list";

function readTight(list: Element): boolean {
  return !Array.from(list.children).some((item) => Array.from(item.children).some((child) => child.tagName === "P"));
}

export const ListTightness = Extension.create({
  name: "tdlListTightness",

  addStorage() {
    return {
      markdown: {
        parse: {
          updateDOM(element: HTMLElement) {
            element.querySelectorAll("ul, ol").forEach((list) => {
              if (readTight(list)) list.setAttribute("data-tight", "true");
            });
          },
        },
      },
    };
  },
});

/** Task lists remember whether they were read tight, like the other lists. */
export const TightTaskList = TaskList.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      tight: {
        default: true,
        parseHTML: (element: HTMLElement) => element.getAttribute("data-tight") === "true" || !element.querySelector("p"),
        renderHTML: (attributes: { tight: boolean }) => (attributes.tight ? { "data-tight": "true" } : {}),
      },
    };
  },
});
