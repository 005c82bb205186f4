// The workspace screen: the notes list, always mounted, and the open note as
// an opaque layer over it that zooms out of the card it came from. The open
// note follows the address, so back and forward move between list and notes.

import { Suspense, lazy, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate, useParams } from "react-router-dom";
import { AnimatePresence, motion } from "motion/react";
import { useStore, type StoreNote } from "../../store";
import { useTheme } from "../../context/ThemeContext";
import { useIsMobile } from "../../hooks/useIsMobile";
import { usePrefersReducedMotion } from "../../hooks/usePrefersReducedMotion";
import { THEME_DOCUMENT_COLOR } from "../../hooks/useThemeColor";
import { hasSeenIntro, markIntroSeen, type IntroScreen } from "../../lib/introMarks";
import { useDesktopIntegration } from "../../lib/desktopIntegration";
import { createNoteActions, installNewNoteShortcut, type NoteActionsInputs } from "../../lib/noteActions";
import type { NotesApi } from "../../lib/notesApi";
import { findNoteBySlug } from "../../lib/slugs";
import { rehostImageUrl, uploadAudio, uploadImage } from "../../lib/uploads";
import { userLocale } from "../../lib/userLocale";
import { EditorSkeleton } from "../Chrome/EditorSkeleton";
import { ShortcutsOverlay } from "../Chrome/ShortcutsOverlay";
import { IntroCard } from "../IntroCards/IntroCard";
import { NotesList } from "../NotesList/NotesList";
import { HeaderActions } from "./HeaderActions";
import { loadNotePage } from "./notePage";
import { UrlImportDialog } from "./UrlImportDialog";

const NoteEditor = lazy(loadNotePage);

const SPRING = { type: "spring", stiffness: 280, damping: 30, mass: 0.9 } as const;
const IMPORT_URL_PARAM = "importUrl";

export interface WorkspaceScreenProps {
  loading: boolean;
  api: NotesApi;
  userKey: string;
  author: string;
  getToken: () => Promise<string | null>;
  blogConnected: boolean;
  frontendUrl: string;
}

type Point = { x: number; y: number };

export function WorkspaceScreen({ loading, api, userKey, author, getToken, blogConnected, frontendUrl }: WorkspaceScreenProps) {
  const { slug } = useParams();
  const navigate = useNavigate();
  const location = useLocation();
  const notes = useStore((s) => s.notes);
  const trash = useStore((s) => s.trash);
  const { theme, toggleTheme } = useTheme();
  const narrow = useIsMobile();
  const reducedMotion = usePrefersReducedMotion();
  const relay = useRef<HTMLInputElement>(null);
  const [origin, setOrigin] = useState<Point | null>(null);
  const [urlImport, setUrlImport] = useState<{ open: boolean; seed: string }>({ open: false, seed: "" });
  const [dismissed, setDismissed] = useState<Record<IntroScreen, boolean>>({ list: false, editor: false });

  const live = slug ? (findNoteBySlug(notes, slug) ?? null) : null;
  const binned = slug && !live ? (findNoteBySlug(trash, slug) ?? null) : null;
  const activeNote: StoreNote | null = live ?? binned;
  const fromTrash = !live && !!binned;

  const livePath = useRef(location.pathname);
  livePath.current = location.pathname;
  const inputs = useRef<NoteActionsInputs | null>(null);
  inputs.current = {
    api,
    navigate,
    currentSlug: slug ?? null,
    activeNote,
    fromTrash,
    author,
    keyboardRelay: relay.current,
    vaultUserId: userKey,
    livePath: () => livePath.current,
    locale: userLocale(),
  };
  const actions = useMemo(() => createNoteActions(() => inputs.current as NoteActionsInputs), []);

  // Back on the list: a new note that never got any text leaves without a trace.
  useEffect(() => {
    if (!slug) actions.sweepUnpersisted();
  }, [slug, actions]);

  useDesktopIntegration(navigate);

  useEffect(() => installNewNoteShortcut(window, () => actions.handleNew()), [actions]);

  useEffect(() => actions.watchFolderRemovals(), [actions]);

  // An address naming no note, once loading is done, falls back to the list.
  useEffect(() => {
    if (!loading && slug && !activeNote) navigate("/home", { replace: true });
  }, [loading, slug, activeNote, navigate]);

  useEffect(() => {
    document.documentElement.style.backgroundColor = THEME_DOCUMENT_COLOR[theme];
  }, [theme]);

  // A shared link may carry an address to import.
  useEffect(() => {
    const params = new URLSearchParams(location.search);
    const seed = params.get(IMPORT_URL_PARAM);
    if (seed === null) return;
    setUrlImport({ open: true, seed });
    params.delete(IMPORT_URL_PARAM);
    const search = params.toString();
    navigate({ pathname: location.pathname, search: search ? `?${search}` : "" }, { replace: true });
  }, [location.search, location.pathname, navigate]);

  const ready = !loading && userKey !== "anon";
  const introShown = (screen: IntroScreen) => ready && !dismissed[screen] && !hasSeenIntro(userKey, screen);
  const dismissIntro = useCallback(
    (screen: IntroScreen) => {
      markIntroSeen(userKey, screen);
      setDismissed((d) => ({ ...d, [screen]: true }));
    },
    [userKey],
  );
  const dismissEditorIntro = useCallback(() => dismissIntro("editor"), [dismissIntro]);

  const editorShown = !!activeNote || (loading && !!slug);
  const transformOrigin = origin ? `${origin.x}px ${origin.y}px` : "50% 50%";
  const hidden = reducedMotion ? { opacity: 0 } : { opacity: 0, scale: 0.5 };
  const uploads = useMemo(
    () => ({
      image: (file: File, onProgress: (percent: number) => void) => uploadImage(file, getToken, onProgress),
      audio: (file: File) => uploadAudio(file, getToken),
      rehost: (url: string) => rehostImageUrl(url, getToken),
    }),
    [getToken],
  );

  return (
    <div className="tdl-workspace" data-testid="app-root">
      <input ref={relay} className="tdl-keyboard-relay" aria-hidden="true" tabIndex={-1} />
      <motion.div
        className="tdl-workspace-list"
        aria-hidden={editorShown || undefined}
        style={{ transformOrigin, pointerEvents: editorShown ? "none" : undefined }}
        animate={editorShown ? (reducedMotion ? { opacity: 0 } : { opacity: 0, scale: 1.9 }) : { opacity: 1, scale: 1 }}
        initial={false}
        transition={SPRING}
      >
        <NotesList
          loading={loading}
          onSelect={(note, at) => {
            setOrigin(at ?? null);
            actions.openNote(note);
          }}
          onNew={() => {
            relay.current?.focus();
            setOrigin(null);
            actions.handleNew();
          }}
          onTrashNote={actions.handleTrash}
          onOpenFromTrash={(note) => {
            setOrigin(null);
            actions.openNote(note);
          }}
          onRestoreFromTrash={actions.handleRestoreFromTrash}
          onDeleteFromTrash={actions.handleDeleteFromTrash}
          onEmptyTrash={() => void actions.handleEmptyTrash()}
          onSaveNote={actions.handleSave}
          onImportFiles={(files) => void actions.importMarkdownFiles(files)}
          onResolveConflict={(note, choice) => actions.handleResolveConflict(choice, note)}
          userKey={userKey}
          theme={theme}
          logoSrc={theme === "dark" ? "/logo.svg" : "/logo-dark.svg"}
          headerActions={
            <HeaderActions
              theme={theme}
              narrow={narrow}
              onToggleTheme={toggleTheme}
              onImportJson={() => navigate("/import")}
              onImportUrl={() => setUrlImport((u) => ({ ...u, open: true }))}
              onImportAiPlans={() => navigate("/import-ai-plans")}
            />
          }
        />
      </motion.div>

      <AnimatePresence>
        {editorShown && (
          <motion.div
            key={activeNote ? activeNote.id : "loading"}
            className="tdl-workspace-editor"
            style={{ transformOrigin }}
            initial={activeNote ? hidden : false}
            animate={{ opacity: 1, scale: 1 }}
            exit={hidden}
            transition={SPRING}
          >
            {activeNote ? (
              <Suspense fallback={<EditorSkeleton />}>
                <NoteEditor
                  note={activeNote}
                  onSave={actions.handleSave}
                  onDelete={actions.handleDelete}
                  onBack={() => navigate("/home")}
                  onRestore={fromTrash ? () => void actions.handleRestore() : undefined}
                  onResolveConflict={(choice, latest) => actions.handleResolveConflict(choice, latest)}
                  autoFocusTitle={actions.newNoteIdRef.current === activeNote.id}
                  uploadImage={uploads.image}
                  uploadAudio={uploads.audio}
                  rehostImageUrl={uploads.rehost}
                  showIntro={introShown("editor")}
                  onDismissIntro={dismissEditorIntro}
                  blogConnected={blogConnected}
                  frontendUrl={frontendUrl}
                />
              </Suspense>
            ) : (
              <EditorSkeleton />
            )}
          </motion.div>
        )}
      </AnimatePresence>

      <IntroCard variant="list" isOpen={introShown("list") && !editorShown} onDismiss={() => dismissIntro("list")} />
      <UrlImportDialog open={urlImport.open} seed={urlImport.seed} onOpenChange={(open) => setUrlImport((u) => ({ ...u, open }))} />
      <ShortcutsOverlay />
    </div>
  );
}
