// The editor's extension set, in the order that decides which handler sees a
// key or an input rule first. Created once per editor instance: the hooks
// read what the host supplies at the time they run.
import type { AnyExtension } from "@tiptap/core";
import { StarterKit } from "@tiptap/starter-kit";
import { Code } from "@tiptap/extension-code";
import { Blockquote } from "@tiptap/extension-blockquote";
import { Heading } from "@tiptap/extension-heading";
import { Paragraph } from "@tiptap/extension-paragraph";
import { Placeholder } from "@tiptap/extensions";
import { BulletList, OrderedList, TaskItem } from "@tiptap/extension-list";
import { Table, TableCell, TableHeader, TableRow } from "@tiptap/extension-table";
import { Typography } from "@tiptap/extension-typography";
import { Color, TextStyle } from "@tiptap/extension-text-style";
import { Highlight } from "@tiptap/extension-highlight";
import { Details, DetailsContent, DetailsSummary } from "@tiptap/extension-details";
import { Audio } from "@tiptap/extension-audio";
import { Mathematics } from "@tiptap/extension-mathematics";
import { Subscript } from "@tiptap/extension-subscript";
import { Superscript } from "@tiptap/extension-superscript";
import { TextAlign } from "@tiptap/extension-text-align";
import { Markdown } from "tiptap-markdown";
import { Authorship } from "./authorship";
import { AutoCapitalize } from "./autoCapitalize";
import { BlockWindow } from "./blockWindow";
import { CaptionedImageExtension } from "./captionedImage";
import { HighlightedCodeBlock } from "./codeHighlight";
import { CustomYoutube } from "./customYoutube";
import { EditorKeys } from "./editorKeys";
import { FocusMode } from "./focusMode";
import { ListTightness, TightTaskList } from "./listTightness";
import { DialectReader } from "./markdownReader";
import { PasteMedia, type PasteHost } from "./pasteMedia";
import { LinkForms, RawBlock, RawInline, SoftBreak } from "./rawMarkdown";
import { SelectionHighlight } from "./selectionHighlight";
import { windowed } from "./standIn";
import { TaskCheckSound } from "./taskCheck";
import { TypedText } from "./typedText";

const PLACEHOLDER_TEXT = "Start writing…";

export interface EditorHooks {
  getPasteHost: () => PasteHost;
  onTaskChecked: () => void;
}

const NO_HOOKS: EditorHooks = { getPasteHost: () => ({}), onTaskChecked: () => {} };

/** Alignment lives in the live document only, and has no keys of its own. */
const TextAlignWithoutKeys = TextAlign.extend({
  addKeyboardShortcuts: () => ({}),
});

/**
 * Links with any scheme markdown reads as a link (irc:, matrix:, obsidian: ...),
 * but never one that runs or embeds content.
 */
function isSafeScheme(url: string): boolean {
  const scheme = /^\s*([a-z][a-z0-9+.-]*):/i.exec(url)?.[1]?.toLowerCase();
  return !!scheme && !["javascript", "vbscript", "data", "file"].includes(scheme);
}

/**
 * Inline code that keeps the other marks on it (a linked or bold code span).
 * Its low priority puts it innermost, where markdown writes it.
 */
const CodeWithMarks = Code.extend({ excludes: "", priority: 10 });

/** The markdown extension with the notes' own reading of markdown (see markdownReader.ts). */
const DialectMarkdown = Markdown.extend({
  onBeforeCreate(event) {
    const { options } = this.editor;
    const content = options.content;
    // The extension's own reader is handed an empty text; ours reads the body.
    options.content = "";
    this.parent?.(event);
    const reader = new DialectReader(this.editor);
    (this.editor.storage as unknown as { markdown: { parser: DialectReader } }).markdown.parser = reader;
    (options as { initialContent?: unknown }).initialContent = content;
    options.content = reader.parse(content) as typeof content;
  },
});

/** The block types a long note is made of, drawn in full only near the viewport. */
const WINDOWED_BLOCKS = [
  windowed(Blockquote),
  windowed(BulletList),
  windowed(Heading).configure({ levels: [1, 2, 3] }),
  windowed(OrderedList),
  windowed(Paragraph),
  windowed(HighlightedCodeBlock),
  windowed(TightTaskList),
];

export function createEditorExtensions(hooks: EditorHooks = NO_HOOKS): AnyExtension[] {
  return [
    StarterKit.configure({
      blockquote: false,
      bulletList: false,
      codeBlock: false,
      heading: false,
      orderedList: false,
      paragraph: false,
      code: false,
      link: { openOnClick: false, autolink: true, isAllowedUri: (url, { defaultValidate }) => defaultValidate(url) || isSafeScheme(url) },
    }),
    CodeWithMarks,
    ...WINDOWED_BLOCKS,
    BlockWindow,
    Placeholder.configure({ placeholder: PLACEHOLDER_TEXT }),
    TaskItem.configure({ nested: true }),
    CaptionedImageExtension,
    Table.configure({ resizable: false }),
    TableRow,
    TableHeader,
    TableCell,
    Typography,
    TextStyle,
    Color,
    Highlight.configure({ multicolor: true }),
    Details.configure({ persist: true, HTMLAttributes: { class: "tdl-details" } }),
    DetailsSummary,
    DetailsContent,
    Audio,
    Mathematics.configure({ katexOptions: { throwOnError: false } }),
    Subscript,
    Superscript,
    AutoCapitalize,
    SelectionHighlight,
    TextAlignWithoutKeys.configure({ types: ["heading", "paragraph"] }),
    RawBlock,
    RawInline,
    SoftBreak,
    LinkForms,
    DialectMarkdown.configure({
      html: true,
      tightLists: true,
      bulletListMarker: "-",
      linkify: true,
      breaks: false,
      transformPastedText: true,
      transformCopiedText: false,
    }),
    ListTightness,
    Authorship,
    FocusMode,
    CustomYoutube,
    EditorKeys,
    PasteMedia.configure({ getHost: hooks.getPasteHost }),
    TaskCheckSound.configure({ onChecked: hooks.onTaskChecked }),
    TypedText,
  ];
}
