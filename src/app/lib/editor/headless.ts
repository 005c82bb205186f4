// An editor without a view of its own, for reading and writing note bodies
// outside the page (tests, conversions). Needs a DOM (the browser's, or jsdom).
import { Editor, type JSONContent } from "@tiptap/core";
import { createEditorExtensions } from "./extensions";
import { writeMarkdown } from "./markdownDialect";

export function createHeadlessEditor(content: string | JSONContent = ""): Editor {
  return new Editor({ element: null, extensions: createEditorExtensions(), content });
}

/** Reads stored markdown into the editor's document. */
export function readMarkdownInto(editor: Editor, markdown: string): void {
  editor.commands.setContent(markdown, { emitUpdate: false });
}

export function writeEditorMarkdown(editor: Editor): string {
  return writeMarkdown(editor.state.doc);
}
