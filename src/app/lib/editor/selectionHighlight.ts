// Paints a non-empty text selection as a decoration ("tdl-selection"), so it
// can have rounded corners; the system highlight is made transparent.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, TextSelection } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";

const selectionHighlightKey = new PluginKey("tdl-selection-highlight");

export const SelectionHighlight = Extension.create({
  name: "selectionHighlight",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: selectionHighlightKey,
        props: {
          decorations(state) {
            const { selection } = state;
            if (!(selection instanceof TextSelection) || selection.empty) return null;
            return DecorationSet.create(state.doc, [
              Decoration.inline(selection.from, selection.to, { class: "tdl-selection" }),
            ]);
          },
        },
      }),
    ];
  },
});
