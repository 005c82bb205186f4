// The page of an open note: the title, the conflict card, the Focus Editor
// and the hook points of the page's overlays. It saves after a short pause
// and when it closes, and owns the page-wide shortcuts and focus mode.

import { Suspense, lazy, useCallback, useEffect, useRef, useState } from "react";
import type { StoreNote } from "../../store";
import type { FocusEditorHandle } from "../Editor/FocusEditor";
import { ConflictBanner } from "../Conflict/ConflictBanner";
import { IntroCard } from "../IntroCards/IntroCard";
import type { ConflictChoice } from "../../lib/conflicts";
import { isBlogCategory } from "../../lib/categories";
import {
  ALL_CLOSED,
  SHOWN_OVERLAYS,
  overlayToClose,
  withOverlay,
  type EditorOverlay,
  type OverlayState,
} from "../../lib/editorOverlays";
import { readFocusMode, writeFocusMode } from "../../lib/focusModeSetting";
import { isoNow } from "../../lib/note";
import { commandKeyLabel } from "../../lib/quickCapture";
import { effectiveTitle } from "../../lib/noteTitle";
import type { RehostImageUrl, UploadImage } from "../../lib/editor/pasteMedia";
import { useIsMobile } from "../../hooks/useIsMobile";
import { useKeyboardInset } from "../../hooks/useKeyboardInset";
import { useTheme } from "../../context/ThemeContext";
import { TitleField } from "./TitleField";
import { forgetUnsavedEdit, unsavedEditFor } from "./unsavedEdits";
import { useAutosave } from "./useAutosave";
import { useSaveOnLeave } from "./useSaveOnLeave";
import { ActionPuck } from "../ActionPuck/ActionPuck";
import { isSoundMuted, toggleSoundMute } from "../../lib/sound/soundSettings";
import { playClink } from "../../lib/sound/soundEngine";
import { dispatchPageAction, pageActionHandlers, unavailableActions } from "./pageActions";
import { usePageSounds, useTypingFlag } from "./usePageSounds";
import "./NoteEditor.css";

const FocusEditor = lazy(() => import("../Editor/FocusEditor"));

export const CONFLICT_QUIET_MS = 3000;
const CONFLICT_CHECK_MS = 500;
const HINT_MS = 4000;
const HOLD_MS = 480;
const HOLD_SLOP_PX = 10;
const DEFAULT_FONT_SIZE = 20;

export interface NoteEditorProps {
  note: StoreNote;
  onSave(note: StoreNote): void | Promise<unknown>;
  onBack(): void;
  onDelete(): void;
  onRestore?: () => void;
  onResolveConflict?: (choice: ConflictChoice, latest: StoreNote) => Promise<unknown> | void;
  autoFocusTitle?: boolean;
  uploadImage?: UploadImage;
  uploadAudio?: (file: File) => Promise<string>;
  rehostImageUrl?: RehostImageUrl;
  showIntro?: boolean;
  onDismissIntro?: () => void;
  blogConnected?: boolean;
  frontendUrl?: string;
}

export interface PuckOpening {
  origin: { x: number; y: number } | null;
  hold: boolean;
}

export default function NoteEditor(props: NoteEditorProps) {
  const { note, onResolveConflict, autoFocusTitle = false } = props;
  const { theme, toggleTheme } = useTheme();
  const narrow = useIsMobile();
  const keyboard = useKeyboardInset();
  const editor = useRef<FocusEditorHandle>(null);
  const titleInput = useRef<HTMLInputElement | null>(null);
  const scrollRoot = useRef<HTMLDivElement>(null);
  const host = useRef(props);
  host.current = props;

  // Edits an earlier page kept when it was unloaded before it could save them.
  const [recovered] = useState(() => unsavedEditFor(note));
  const { snapshot, lastEdit, edit, commit, flush, pending, replace } = useAutosave(note, props.onSave, recovered);
  useEffect(() => forgetUnsavedEdit(note.id), [note.id]);
  useSaveOnLeave(note.id, { commit, flush, pending });
  const [title, setTitle] = useState(recovered?.title ?? note.title);
  // The body the editor opens with; its own edits go to the autosave snapshot only.
  const [openedBody, setOpenedBody] = useState(recovered?.content ?? note.content);
  const [epoch, setEpoch] = useState(0);
  const [bigTitle, setBigTitle] = useState(autoFocusTitle);
  const [focusMode, setFocusMode] = useState(readFocusMode);
  const [fontSize, setFontSize] = useState(DEFAULT_FONT_SIZE);
  const [overlays, setOverlays] = useState<OverlayState>(ALL_CLOSED);
  const [puck, setPuck] = useState<PuckOpening>({ origin: null, hold: false });
  const [showConflict, setShowConflict] = useState(!!note.conflictServer);
  const [hintVisible, setHintVisible] = useState(true);
  const [soundOn, setSoundOn] = useState(() => !isSoundMuted());
  const [typing, noteTyping] = useTypingFlag();
  const scrollPercent = usePageSounds(scrollRoot);
  const overlaysRef = useRef(overlays);
  overlaysRef.current = overlays;

  const setOverlay = useCallback((which: EditorOverlay, open: boolean) => setOverlays((o) => withOverlay(o, which, open)), []);

  const back = useCallback(() => {
    commit();
    host.current.onBack();
  }, [commit]);

  // The hint line fades after a while and returns with every change.
  const hintTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const showHint = useCallback(() => {
    setHintVisible(true);
    if (hintTimer.current) clearTimeout(hintTimer.current);
    hintTimer.current = setTimeout(() => setHintVisible(false), HINT_MS);
  }, []);
  useEffect(() => {
    showHint();
    return () => {
      if (hintTimer.current) clearTimeout(hintTimer.current);
    };
  }, [showHint]);

  const onBodyChange = useCallback(
    (markdown: string) => {
      edit({ content: markdown });
      setShowConflict(false);
      showHint();
      noteTyping();
    },
    [edit, showHint, noteTyping],
  );

  const onFontSizeChange = useCallback(
    (size: number) => {
      setFontSize(size);
      showHint();
    },
    [showHint],
  );

  const onTitleChange = (value: string) => {
    setTitle(value);
    edit({ title: value });
    setShowConflict(false);
  };

  // The conflict card waits for a quiet moment after the last edit.
  const conflict = note.conflictServer ?? null;
  useEffect(() => {
    if (!conflict) return;
    const check = setInterval(() => {
      if (Date.now() - lastEdit.current >= CONFLICT_QUIET_MS) setShowConflict(true);
    }, CONFLICT_CHECK_MS);
    return () => clearInterval(check);
  }, [conflict, lastEdit]);

  // The conflict went away while the page is open: keep typing, or take the chosen text.
  const hadConflict = useRef(!!conflict);
  useEffect(() => {
    const had = hadConflict.current;
    hadConflict.current = !!conflict;
    if (!had || conflict) return;
    const snap = snapshot.current;
    if (note.content === snap.content && note.title === effectiveTitle(snap.title, snap.content)) return;
    replace({ title: note.title, content: note.content, thumbnailUrl: note.thumbnailUrl ?? null });
    setTitle(note.title);
    setOpenedBody(note.content);
    setEpoch((e) => e + 1);
  }, [conflict, note, snapshot, replace]);

  const resolve = async (choice: ConflictChoice) => {
    const snap = snapshot.current;
    await host.current.onResolveConflict?.(choice, {
      ...note,
      title: effectiveTitle(snap.title, snap.content),
      content: snap.content,
      thumbnailUrl: snap.thumbnailUrl,
      updatedAt: isoNow(),
    });
  };

  // Page shortcuts, ahead of the editor's own keys.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const mod = e.metaKey || e.ctrlKey;
      if (e.key === "Escape") {
        if (e.defaultPrevented) return;
        const open = overlayToClose(overlaysRef.current);
        e.preventDefault();
        if (open) {
          setOverlay(open, false);
          return;
        }
        (document.activeElement as HTMLElement | null)?.blur?.();
        back();
        return;
      }
      if (!mod) return;
      const key = e.key.toLowerCase();
      if (key === "/") {
        e.preventDefault();
        setPuck({ origin: null, hold: false });
        setOverlays((o) => withOverlay(o, "puck", !o.puck));
      } else if (key === "p") {
        e.preventDefault();
        if (overlaysRef.current.print) window.print();
        else setOverlay("print", true);
      } else if (key === "f") {
        e.preventDefault();
        setFocusMode((on) => {
          writeFocusMode(!on);
          return !on;
        });
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [back, setOverlay]);

  // Right click opens the puck at the pointer, held; a long touch opens it; a swipe from the left edge goes back.
  const touch = useRef<{ x: number; y: number; timer: ReturnType<typeof setTimeout> | null } | null>(null);
  const onContextMenu = (e: React.MouseEvent) => {
    // Without the puck the system's own menu stays.
    if (!SHOWN_OVERLAYS.has("puck")) return;
    e.preventDefault();
    setPuck({ origin: { x: e.clientX, y: e.clientY }, hold: true });
    setOverlay("puck", true);
  };
  const onTouchStart = (e: React.TouchEvent) => {
    const t = e.touches[0];
    if (!t || e.touches.length > 1) return;
    const timer = setTimeout(() => {
      navigator.vibrate?.(8);
      setPuck({ origin: null, hold: false });
      setOverlay("puck", true);
    }, HOLD_MS);
    touch.current = { x: t.clientX, y: t.clientY, timer };
  };
  const onTouchMove = (e: React.TouchEvent) => {
    const t = e.touches[0];
    const start = touch.current;
    if (!t || !start?.timer) return;
    if (Math.abs(t.clientX - start.x) > HOLD_SLOP_PX || Math.abs(t.clientY - start.y) > HOLD_SLOP_PX) {
      clearTimeout(start.timer);
      start.timer = null;
    }
  };
  const onTouchEnd = (e: React.TouchEvent) => {
    const start = touch.current;
    touch.current = null;
    if (!start) return;
    if (start.timer) clearTimeout(start.timer);
    const t = e.changedTouches[0];
    if (t && start.x <= 24 && t.clientX - start.x > 60 && Math.abs(t.clientY - start.y) < 50) back();
  };

  // The dial's actions, each carried out here; the ones this page cannot do yet stay listed but unavailable.
  const actions = pageActionHandlers({
    shows: (overlay) => SHOWN_OVERLAYS.has(overlay),
    openOverlay: (overlay) => setOverlay(overlay, true),
    toggleOverlay: (overlay) => setOverlays((o) => withOverlay(o, overlay, !o[overlay])),
    toggleTheme,
    toggleSound: () => setSoundOn(!toggleSoundMute()),
    onDelete: () => host.current.onDelete(),
    onRestore: props.onRestore && (() => host.current.onRestore?.()),
  });
  // The dial's own close (a click outside, or after an action) brings the caret back, unless the action opened another overlay.
  const closePuck = () => {
    setOverlay("puck", false);
    requestAnimationFrame(() => {
      const open = overlaysRef.current;
      if (!(Object.keys(open) as EditorOverlay[]).some((o) => o !== "puck" && open[o])) editor.current?.focusEnd();
    });
  };

  const dark = theme === "dark";
  const blank = !title.trim();
  const publishable =
    SHOWN_OVERLAYS.has("publish") && isBlogCategory(note.category) && !!props.blogConnected && !overlays.puck;
  const published = note.isPublished === true || !!note.publishedSlug;
  const openOverlays = (Object.keys(overlays) as EditorOverlay[]).filter((k) => overlays[k]).join(" ");
  const column = focusMode
    ? narrow
      ? { paddingTop: "22vh", paddingBottom: `calc(60vh + ${keyboard}px)` }
      : { paddingTop: "32vh", paddingBottom: "60vh" }
    : narrow
      ? { paddingTop: 32, paddingBottom: 140 + keyboard }
      : { paddingTop: 80, paddingBottom: 120 };

  return (
    <div
      className={`tdl-note-page${dark ? " is-dark" : ""}`}
      data-open-overlays={openOverlays}
      data-puck-mode={overlays.puck ? (puck.hold ? "hold" : "click") : undefined}
      data-focus-mode={focusMode ? "on" : "off"}
      data-typing={typing ? "on" : undefined}
      data-scroll-percent={scrollPercent}
    >
      <div
        className="tdl-note-pane"
        onContextMenu={onContextMenu}
        onTouchStart={onTouchStart}
        onTouchMove={onTouchMove}
        onTouchEnd={onTouchEnd}
      >
        <div className={`tdl-note-titlebar${bigTitle ? " is-big" : blank ? " is-blank" : ""}${narrow ? " is-narrow" : ""}`}>
          <TitleField
            ref={titleInput}
            value={title}
            big={bigTitle}
            fontSize={fontSize}
            dark={dark}
            autoFocus={autoFocusTitle}
            onChange={onTitleChange}
            onFocus={() => setBigTitle(true)}
            onBlur={() => setBigTitle(false)}
            onEnter={() => {
              commit();
              setBigTitle(false);
              // At once, inside the Enter key's own handling: every key typed after it belongs to the body.
              if (editor.current) editor.current.focusEnd();
              else titleInput.current?.blur();
            }}
          />
          {props.onRestore && <div className="tdl-note-from-trash">· from trash</div>}
        </div>
        {conflict && onResolveConflict && showConflict && (
          <div className={`tdl-note-conflict${narrow ? " is-narrow" : ""}`}>
            <ConflictBanner
              note={{
                title: effectiveTitle(title, snapshot.current.content),
                content: snapshot.current.content,
                updatedAt: note.updatedAt,
              }}
              server={conflict}
              onResolve={resolve}
            />
          </div>
        )}
        <div
          ref={scrollRoot}
          className="note-scroll-root"
          onClick={(e) => {
            if (!(e.target as HTMLElement).closest(".ProseMirror")) editor.current?.focusEnd();
          }}
        >
          <div className={`tdl-note-column${narrow ? " is-narrow" : ""}`} style={column}>
            <Suspense fallback={null}>
              <FocusEditor
                key={`${note.id}:${epoch}`}
                ref={editor}
                value={openedBody}
                onChange={onBodyChange}
                fontSize={fontSize}
                onFontSizeChange={onFontSizeChange}
                focusMode={focusMode}
                uploadImage={props.uploadImage}
                rehostImageUrl={props.rehostImageUrl}
                onTaskChecked={playClink}
              />
            </Suspense>
          </div>
        </div>
        {publishable && (
          <button type="button" className={`tdl-publish-button${narrow ? " is-narrow" : ""}`} onClick={() => setOverlay("publish", true)}>
            {published ? "Update" : "Publish"}
          </button>
        )}
        {narrow && !overlays.puck && (
          <>
            <button type="button" className="tdl-note-close" aria-label="Close note" onClick={back}>
              <i className="ri-close-line" aria-hidden="true" />
            </button>
            {SHOWN_OVERLAYS.has("puck") && (
              <button
                type="button"
                className="tdl-note-actions"
                aria-label="Actions"
                style={{ bottom: 24 + keyboard }}
                onClick={() => {
                  setPuck({ origin: null, hold: false });
                  setOverlay("puck", true);
                }}
              >
                <i className="ri-more-fill" aria-hidden="true" />
              </button>
            )}
          </>
        )}
        {!narrow && (
          <div className={`tdl-note-hint${hintVisible ? "" : " is-hidden"}`} aria-hidden="true">
            {SHOWN_OVERLAYS.has("puck") && (
              <>
                <kbd>{commandKeyLabel(navigator.userAgent) === "⌘" ? "⌘/" : "Ctrl+/"}</kbd> actions ·{" "}
              </>
            )}
            <kbd>ESC</kbd> back
          </div>
        )}
      </div>
      <ActionPuck
        isOpen={overlays.puck}
        onClose={closePuck}
        onAction={(action) => dispatchPageAction(action, actions)}
        restoreMode={!!props.onRestore}
        soundOn={soundOn}
        origin={puck.origin}
        holdSession={puck.hold}
        unavailable={unavailableActions(actions)}
      />
      <IntroCard variant="editor" isOpen={!!props.showIntro} onDismiss={() => props.onDismissIntro?.()} />
    </div>
  );
}
