// The reference the typing figures are read against: a bare rich text view
// (paragraphs only, no plugins, no decorations, the browser's own typing)
// holding the same text in the same column and font. Its figures are what
// any key costs in this browser on this machine.
import { Schema } from "@tiptap/pm/model";
import { EditorState, TextSelection } from "@tiptap/pm/state";
import { EditorView } from "@tiptap/pm/view";

interface ReferenceConfig {
  value: string;
}

const schema = new Schema({
  nodes: {
    doc: { content: "paragraph+" },
    paragraph: { content: "text*", toDOM: () => ["p", 0] },
    text: {},
  },
});

const { value } = (window as unknown as { __harnessConfig: ReferenceConfig }).__harnessConfig;
const paragraphs = value.split("\n\n").map((text) => schema.node("paragraph", null, text ? [schema.text(text)] : []));
const view = new EditorView(document.getElementById("root"), {
  state: EditorState.create({ doc: schema.node("doc", null, paragraphs) }),
});

// What the benchmark drives the editor with.
Object.assign(view.dom, {
  editor: {
    get state() {
      return view.state;
    },
    commands: {
      focus: () => view.focus(),
      setTextSelection: (pos: number) => view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos))),
    },
  },
});
Object.assign(window, { __harness: { changes: [] } });
