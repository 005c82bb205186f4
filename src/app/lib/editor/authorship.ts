// Who wrote a stretch of text: "ai" or "pasted". Text without the mark is the
// writer's own. The mark is stored in the body as a span, so it survives.
import { Mark, mergeAttributes } from "@tiptap/core";

export type AuthorshipOrigin = "ai" | "pasted";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    authorship: {
      setAuthorship: (origin: AuthorshipOrigin) => ReturnType;
      unsetAuthorship: () => ReturnType;
    };
  }
}

export const Authorship = Mark.create({
  name: "authorship",
  inclusive: false,

  addAttributes() {
    return {
      origin: {
        default: "pasted",
        parseHTML: (element: HTMLElement) => element.getAttribute("data-origin"),
        renderHTML: (attributes: { origin: string }) => ({ "data-origin": attributes.origin }),
      },
    };
  },

  parseHTML() {
    return [{ tag: "span[data-origin]" }];
  },

  renderHTML({ HTMLAttributes }) {
    return ["span", mergeAttributes(HTMLAttributes, { class: "tdl-auth" }), 0];
  },

  addCommands() {
    return {
      setAuthorship:
        (origin) =>
        ({ commands }) =>
          commands.setMark(this.name, { origin }),
      unsetAuthorship:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
    };
  },
});
