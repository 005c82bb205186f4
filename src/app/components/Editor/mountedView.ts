import type { Editor } from "@tiptap/core";

/** The editor's view element, or null while the editor is not mounted in the page. */
export function mountedViewDom(editor: Editor): HTMLElement | null {
  if (editor.isDestroyed) return null;
  try {
    return editor.view.dom;
  } catch {
    return null;
  }
}
