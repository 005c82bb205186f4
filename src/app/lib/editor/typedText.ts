// Plain typed characters are put into the document by the editor itself
// instead of by the browser's editing machinery, whose cost grows with the
// length of the note. Composition (IME) and every other kind of input still
// go the browser's way. Input rules see the text exactly as they would.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";

export const TypedText = Extension.create({
  name: "tdlTypedText",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("tdl-typed-text"),
        props: {
          handleDOMEvents: {
            beforeinput(view, event) {
              const text = event.data;
              if (event.inputType !== "insertText" || event.isComposing || view.composing || !text) return false;
              event.preventDefault();
              const { from, to } = view.state.selection;
              const insert = () => view.state.tr.insertText(text, from, to);
              if (!view.someProp("handleTextInput", (handle) => handle(view, from, to, text, insert))) {
                view.dispatch(insert().scrollIntoView());
              }
              return true;
            },
          },
        },
      }),
    ];
  },
});
