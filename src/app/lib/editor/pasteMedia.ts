// Paste and drop of images: uploaded files become image nodes at the paste
// or drop point; after any other paste the pasted range is reported and the
// external images in it are copied to the image store.
import { Extension, type Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { needsRehost } from "../uploads";

export type UploadImage = (file: File, onProgress: (percent: number) => void) => Promise<string>;
export type RehostImageUrl = (url: string) => Promise<string>;

/** What the host supplies at the moment of the paste or drop. */
export interface PasteHost {
  uploadImage?: UploadImage;
  rehostImageUrl?: RehostImageUrl;
  /** Called with the range that a paste inserted. */
  onPasted?: (range: { from: number; to: number }) => void;
}

export interface PasteMediaOptions {
  getHost: () => PasteHost;
}

function imageFiles(data: DataTransfer | null): File[] {
  return Array.from(data?.files ?? []).filter((file) => file.type.startsWith("image/"));
}

/** Uploads each image on its own and inserts it at `at` when its address comes back. */
function uploadImagesAt(editor: Editor, files: File[], upload: UploadImage, at: number): void {
  for (const file of files) {
    upload(file, () => {})
      .then((src) => {
        if (editor.isDestroyed || !src) return;
        const pos = Math.min(Math.max(0, at), editor.state.doc.content.size);
        editor.commands.insertContentAt(pos, { type: "image", attrs: { src } });
      })
      .catch((error) => console.error("Image upload (paste/drop) failed", error));
  }
}

/** The distinct image addresses in [from, to] that live outside the image store. */
function externalImages(doc: PMNode, from: number, to: number): string[] {
  const found = new Set<string>();
  doc.nodesBetween(from, to, (node) => {
    const src = node.type.name === "image" ? String(node.attrs.src ?? "") : "";
    if (src && needsRehost(src)) found.add(src);
  });
  return [...found];
}

/** Points every image with address `from` at `to`, outside the undo history. */
function replaceImageAddress(editor: Editor, from: string, to: string): void {
  const { tr } = editor.state;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === "image" && node.attrs.src === from) tr.setNodeMarkup(pos, undefined, { ...node.attrs, src: to });
  });
  if (tr.docChanged) editor.view.dispatch(tr.setMeta("addToHistory", false));
}

function rehostImages(editor: Editor, sources: string[], rehost: RehostImageUrl): void {
  for (const src of sources) {
    rehost(src)
      .then((fresh) => {
        if (!editor.isDestroyed && fresh && fresh !== src) replaceImageAddress(editor, src, fresh);
      })
      .catch((error) => console.error("Image rehost failed for", src, error));
  }
}

export const PasteMedia = Extension.create<PasteMediaOptions>({
  name: "tdlPasteMedia",

  addOptions() {
    return { getHost: () => ({}) };
  },

  addProseMirrorPlugins() {
    const { editor } = this;
    const { getHost } = this.options;
    return [
      new Plugin({
        key: new PluginKey("tdl-paste-media"),
        props: {
          handlePaste(view, event) {
            const host = getHost();
            const files = imageFiles(event.clipboardData);
            if (files.length && host.uploadImage) {
              uploadImagesAt(editor, files, host.uploadImage, view.state.selection.from);
              return true;
            }
            const text = event.clipboardData?.getData("text/plain") ?? "";
            const html = event.clipboardData?.getData("text/html") ?? "";
            if (!text.trim() && !html.trim()) return false;
            const start = view.state.selection.from;
            setTimeout(() => {
              if (editor.isDestroyed) return;
              const end = editor.state.selection.from;
              if (end <= start) return;
              const now = getHost();
              now.onPasted?.({ from: start, to: end });
              if (now.rehostImageUrl) rehostImages(editor, externalImages(editor.state.doc, start, end), now.rehostImageUrl);
            }, 0);
            return false;
          },
          handleDrop(view, event) {
            const host = getHost();
            const files = imageFiles(event.dataTransfer);
            if (!files.length || !host.uploadImage) return false;
            const at = view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos ?? view.state.selection.from;
            uploadImagesAt(editor, files, host.uploadImage, at);
            return true;
          },
        },
      }),
    ];
  },
});
