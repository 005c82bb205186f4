// Capital letters the writer would have typed: after a sentence end, at the
// start of an empty block, and a lone "i".
import { Extension, InputRule } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";

/** A lowercase letter typed after ".", "!" or "?", an optional closing mark, and whitespace. */
const AFTER_SENTENCE_END = /[.!?]["'”’)\]]?\s+([a-z])$/;
/** A lowercase letter typed into an empty text block. */
const FIRST_LETTER = /^([a-z])$/;
/** A lone "i" (at block start or after space or an opener) followed by the typed character. */
const LONE_I = /(?:^|[\s(["{“‘])i$/;
const AFTER_LONE_I = /^[\s.,;:!?)\]"'’]$/;

function inCode(state: EditorState, pos: number): boolean {
  const $pos = state.doc.resolve(pos);
  if ($pos.parent.type.spec.code) return true;
  const near = $pos.nodeBefore ?? $pos.nodeAfter;
  return !!near?.marks.some((mark) => mark.type.spec.code);
}

/** The text of the block before `pos`, leaves as one placeholder character each. */
function textBefore(state: EditorState, pos: number): string {
  const $pos = state.doc.resolve(pos);
  return $pos.parent.textBetween(0, $pos.parentOffset, undefined, "\ufffc");
}

const autoCapitalizeKey = new PluginKey("tdl-auto-capitalize");

export const AutoCapitalize = Extension.create({
  name: "autoCapitalize",

  addInputRules() {
    // The typed letter is already in the document, just before `range.to`.
    const capitalize = (find: RegExp, onlyInEmptyBlock: boolean) =>
      new InputRule({
        find,
        handler: ({ state, range, match }) => {
          if (onlyInEmptyBlock && state.doc.resolve(range.to).parent.content.size !== 1) return null;
          state.tr.insertText(match[1].toUpperCase(), range.to - 1, range.to);
        },
      });
    return [capitalize(AFTER_SENTENCE_END, false), capitalize(FIRST_LETTER, true)];
  },

  addProseMirrorPlugins() {
    // The lone "i" is fixed before the typed character goes in, and the
    // character itself is left to the other rules (curly quotes, say).
    return [
      new Plugin({
        key: autoCapitalizeKey,
        props: {
          handleTextInput(view, from, to, text) {
            if (from !== to || !AFTER_LONE_I.test(text) || inCode(view.state, from)) return false;
            if (!LONE_I.test(textBefore(view.state, from))) return false;
            view.dispatch(view.state.tr.insertText("I", from - 1, from));
            return false;
          },
        },
      }),
    ];
  },
});
