// Keys the editor handles itself, ahead of the default bindings: a detail
// line in a task item, joining it back, ⌘A inside a code block, and the moves
// to the note's start and end (with Shift: selecting to there), which the
// browser would make over the drawn blocks only (see blockWindow.ts).
import { Extension, type Editor } from "@tiptap/core";
import { Selection, TextSelection } from "@tiptap/pm/state";

const FONT_SIZE_MIN = 16;
const FONT_SIZE_MAX = 72;
const FONT_SIZE_STEP = 2;

/** The font size a ⌘+ (direction 1) or ⌘- (direction -1) asks for. */
export function steppedFontSize(size: number, direction: 1 | -1): number {
  return Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, size + direction * FONT_SIZE_STEP));
}

/** 1 for ⌘= / ⌘+, -1 for ⌘-, or null for any other key. */
export function fontSizeKey(event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "altKey">): 1 | -1 | null {
  if (!(event.metaKey || event.ctrlKey) || event.altKey) return null;
  if (event.key === "=" || event.key === "+") return 1;
  if (event.key === "-") return -1;
  return null;
}

/** Puts the selection head at the note's start (-1) or end (1); `extend` keeps the anchor. */
function toNoteEdge(editor: Editor, edge: -1 | 1, extend: boolean): boolean {
  const { doc, selection, tr } = editor.state;
  const target = edge < 0 ? Selection.atStart(doc) : Selection.atEnd(doc);
  editor.view.dispatch(tr.setSelection(extend ? TextSelection.between(selection.$anchor, target.$head) : target).scrollIntoView());
  return true;
}

/** ⌘↑ and ⌘↓ go to the note's start and end on a Mac; elsewhere Ctrl+↑/↓ move by paragraph and are left alone. */
const IS_MAC = typeof navigator !== "undefined" && /Mac|iP(hone|[oa]d)/.test(navigator.platform);

function noteEdgeKeys(): Record<string, (props: { editor: Editor }) => boolean> {
  const keys: Record<string, (props: { editor: Editor }) => boolean> = {};
  const bind = (key: string, edge: -1 | 1) => {
    keys[`Mod-${key}`] = ({ editor }) => toNoteEdge(editor, edge, false);
    keys[`Shift-Mod-${key}`] = ({ editor }) => toNoteEdge(editor, edge, true);
  };
  bind("Home", -1);
  bind("End", 1);
  if (IS_MAC) {
    bind("ArrowUp", -1);
    bind("ArrowDown", 1);
  }
  return keys;
}

export const EditorKeys = Extension.create({
  name: "tdlEditorKeys",
  priority: 1000,

  addKeyboardShortcuts() {
    return {
      ...noteEdgeKeys(),
      "Shift-Enter": ({ editor }) => {
        const { $from, empty } = editor.state.selection;
        if (!empty || $from.parent.type.name !== "paragraph" || $from.node(-1)?.type.name !== "taskItem") return false;
        editor.view.dispatch(editor.state.tr.split($from.pos).scrollIntoView());
        return true;
      },
      Backspace: ({ editor }) => {
        const { $from, empty } = editor.state.selection;
        if (!empty || $from.parentOffset !== 0 || $from.parent.type.name !== "paragraph") return false;
        const item = $from.node(-1);
        if (item?.type.name !== "taskItem" || $from.index(-1) === 0) return false;
        // Join with the block before inside the same task item, instead of
        // lifting the paragraph out of the task.
        const joinAt = $from.before();
        if (!editor.state.doc.resolve(joinAt).nodeBefore?.isTextblock) return editor.commands.joinBackward();
        editor.view.dispatch(editor.state.tr.join(joinAt).scrollIntoView());
        return true;
      },
      "Mod-a": ({ editor }) => {
        const { $from, from, to } = editor.state.selection;
        if (!$from.parent.type.spec.code) return false;
        const start = $from.start();
        const end = $from.end();
        if (from === start && to === end) return false;
        editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, start, end)));
        return true;
      },
    };
  },
});
