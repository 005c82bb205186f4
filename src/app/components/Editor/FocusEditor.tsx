// The Focus Editor: the rich text editor every note body is written in. The
// body comes in and goes out as markdown; the page reaches the editor
// through its FocusEditorHandle. Loaded lazily, as the default export, which
// renders again only when a prop changes (the host passes stable callbacks).
import { memo, useEffect, useImperativeHandle, useMemo, useRef, type CSSProperties, type Ref } from "react";
import { EditorContent, useEditor } from "@tiptap/react";
import type { JSONContent } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { currentPagePath, readCaret, writeCaret } from "../../lib/editor/caretMemory";
import { applySuggestion, focusAt, focusCaret, focusEnd, scrollToHeading } from "../../lib/editor/editorActions";
import { fontSizeKey, steppedFontSize } from "../../lib/editor/editorKeys";
import { createEditorExtensions } from "../../lib/editor/extensions";
import { setFocusMode } from "../../lib/editor/focusMode";
import { writeMarkdown } from "../../lib/editor/markdownDialect";
import type { RehostImageUrl, UploadImage } from "../../lib/editor/pasteMedia";
import { getPlainText } from "../../lib/editor/plainText";
import { buildHeadings, type Heading } from "../../lib/editor/headingIndex";
import { createSearchHighlight, setSearch } from "../../lib/editor/searchHighlight";
import { CaretOverlay } from "./CaretOverlay";
import { mountedViewDom } from "./mountedView";
import { useTypewriterScroll } from "./useTypewriterScroll";
import "katex/dist/katex.min.css";
import "./FocusEditor.css";

export interface FocusEditorHandle {
  focus(): void;
  focusEnd(): void;
  scrollToHeading(pos: number): void;
  applySuggestion(start: number, end: number, replacement: string): void;
  getJSON(): JSONContent | null;
  focusAt(pos: number): void;
  /** Highlights `query` with match `index` active and shows that match; answers the number of matches. */
  search(query: string, index: number): number;
}

export interface FocusEditorProps {
  /** The body as markdown; read once, when the editor is made. */
  value: string;
  onChange?: (markdown: string) => void;
  onPlainTextChange?: (text: string) => void;
  fontSize?: number;
  onFontSizeChange?: (size: number) => void;
  fontFamily?: string;
  lineHeight?: number;
  letterSpacing?: number;
  focusMode?: boolean;
  uploadImage?: UploadImage;
  rehostImageUrl?: RehostImageUrl;
  /** The browser's spellcheck is on while grammar checking is off. */
  grammarOn?: boolean;
  /** A task item turned checked (the page plays its sound). */
  onTaskChecked?: () => void;
  /** A paste inserted content over this range (the page asks where it came from). */
  onPasted?: (range: { from: number; to: number }) => void;
  /** The note's headings, on creation and shortly after each change. */
  onHeadingsChange?: (headings: Heading[]) => void;
  ref?: Ref<FocusEditorHandle>;
}

const CARET_RESTORE_DELAY_MS = 100;

const CARET_WRITE_PAUSE_MS = 300;

/** Typing is never held up by the heading list: it is made again once changes pause. */
const HEADINGS_PAUSE_MS = 250;

/** Stores the caret once the caret rests, and what is pending when the editor goes. */
function deferredCaretWrite() {
  let pending: { path: string; head: number } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (pending) writeCaret(pending.path, pending.head);
    pending = null;
  };
  return {
    schedule(head: number) {
      pending = { path: currentPagePath(), head };
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, CARET_WRITE_PAUSE_MS);
    },
    flush,
  };
}

function FocusEditor(props: FocusEditorProps) {
  const {
    value,
    fontSize = 20,
    fontFamily = "'iA Writer Duo', monospace",
    lineHeight = 1.6,
    letterSpacing = 0.02,
    focusMode = false,
    grammarOn = false,
    ref,
  } = props;
  // The handlers are made once; they read the host's current props from here.
  const host = useRef(props);
  host.current = props;
  const container = useRef<HTMLDivElement>(null);
  // The caret is stored when typing pauses, not on every key.
  const caretWrite = useMemo(() => deferredCaretWrite(), []);

  const extensions = useMemo(
    () =>
      createEditorExtensions({
        getPasteHost: () => ({
          uploadImage: host.current.uploadImage,
          rehostImageUrl: host.current.rehostImageUrl,
          onPasted: host.current.onPasted,
        }),
        onTaskChecked: () => host.current.onTaskChecked?.(),
      }),
    [],
  );

  const editor = useEditor(
    {
      extensions,
      content: value,
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      editorProps: {
        attributes: { class: "tdl-editable" },
        scrollThreshold: { top: 40, bottom: 40, left: 0, right: 0 },
        scrollMargin: { top: 40, bottom: 120, left: 0, right: 0 },
      },
      onCreate: ({ editor: created }) => {
        const path = currentPagePath();
        const remembered = readCaret(path, created.state.doc.content.size);
        if (remembered !== null) {
          const { doc } = created.state;
          created.view.dispatch(created.state.tr.setSelection(TextSelection.near(doc.resolve(remembered))));
          setTimeout(() => {
            if (created.isDestroyed) return;
            created.view.focus();
            created.view.dispatch(created.state.tr.scrollIntoView());
          }, CARET_RESTORE_DELAY_MS);
        }
        host.current.onPlainTextChange?.(getPlainText(created.state.doc));
      },
      onTransaction: ({ transaction, editor: current }) => {
        // Typing moves the caret by mapping it, without setting the selection.
        if (transaction.selectionSet || transaction.docChanged) caretWrite.schedule(current.state.selection.head);
      },
      onDestroy: () => caretWrite.flush(),
      onUpdate: ({ editor: current }) => {
        const { doc } = current.state;
        host.current.onChange?.(writeMarkdown(doc));
        if (host.current.onPlainTextChange) host.current.onPlainTextChange(getPlainText(doc));
      },
    },
    [],
  );

  useEffect(() => {
    const plugin = createSearchHighlight();
    editor.registerPlugin(plugin);
    return () => {
      if (!editor.isDestroyed) editor.unregisterPlugin(plugin.spec.key!);
    };
  }, [editor]);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const report = () => {
      clearTimeout(timer);
      timer = undefined;
      if (!editor.isDestroyed) host.current.onHeadingsChange?.(buildHeadings(editor.state.doc));
    };
    const later = () => {
      clearTimeout(timer);
      timer = setTimeout(report, HEADINGS_PAUSE_MS);
    };
    report();
    editor.on("update", later);
    return () => {
      clearTimeout(timer);
      editor.off("update", later);
    };
  }, [editor]);

  useEffect(() => {
    editor.view.dispatch(setFocusMode(editor.state.tr, focusMode));
  }, [editor, focusMode]);

  useEffect(() => {
    const apply = () => mountedViewDom(editor)?.setAttribute("spellcheck", grammarOn ? "false" : "true");
    apply();
    editor.on("mount", apply);
    return () => {
      editor.off("mount", apply);
    };
  }, [editor, grammarOn]);

  // The font-size keys work anywhere in the window while the editor is open.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const direction = fontSizeKey(event);
      if (direction === null) return;
      event.preventDefault();
      const size = host.current.fontSize ?? 20;
      const next = steppedFontSize(size, direction);
      if (next !== size) host.current.onFontSizeChange?.(next);
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, []);

  useTypewriterScroll(editor, focusMode, container);

  useImperativeHandle(
    ref,
    () => ({
      focus: () => focusCaret(editor),
      focusEnd: () => focusEnd(editor),
      scrollToHeading: (pos) => scrollToHeading(editor, pos),
      applySuggestion: (start, end, replacement) => applySuggestion(editor, start, end, replacement),
      getJSON: () => (editor.isDestroyed ? null : editor.getJSON()),
      focusAt: (pos) => focusAt(editor, pos),
      search: (query, index) => (editor.isDestroyed ? 0 : setSearch(editor.view, query, index)),
    }),
    [editor],
  );

  const style = {
    fontFamily,
    fontSize: `${fontSize}px`,
    lineHeight,
    letterSpacing: `${letterSpacing}em`,
  } satisfies CSSProperties;

  return (
    <div ref={container} className="tdl-prose" data-focus-mode={focusMode ? "on" : "off"} style={style}>
      <EditorContent editor={editor} />
      <CaretOverlay editor={editor} container={container} />
    </div>
  );
}

export default memo(FocusEditor);
