// The library: a grid of note cards with the category navigation, search,
// the New button, the sync line, the Trash button with its fan and a drop
// target for markdown files. Every change leaves through a callback or the store.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { motion } from "motion/react";
import { useStore, type StoreNote } from "../../store";
import { CATEGORIES_CHANGED_EVENT, mergeCategories, readCustomCategories, type CustomCategory } from "../../lib/categories";
import type { ConflictChoice } from "../../lib/conflicts";
import {
  EMPTY_SELECTION,
  filterNotes,
  layoutForWidth,
  notesToTrash,
  rangeSelect,
  syncStatusLine,
  toggleSelect,
  type Selection,
} from "../../lib/noteListFilter";
import { useWindowWidth } from "./useWindowWidth";
import { NoteCard, SkeletonCard } from "../NoteCard/NoteCard";
import { CategoryChips, LibraryNav, type NavItem } from "../Library/LibraryNav";
import { TextPressure } from "../Library/TextPressure";
import { focusFirstCard, NoteGrid } from "./NoteGrid";
import { TrashFan } from "./TrashFan";
import { DefaultAppBanner } from "../Desktop/DefaultAppBanner";
import { DesktopUpdateButton } from "../Desktop/DesktopUpdateButton";
import "remixicon/fonts/remixicon.css";
import "./NotesList.css";

export interface NotesListProps {
  loading: boolean;
  onSelect(note: StoreNote, origin?: { x: number; y: number }): void;
  onNew(): void;
  onTrashNote(note: StoreNote): void;
  onOpenFromTrash(note: StoreNote): void;
  onRestoreFromTrash(note: StoreNote): void;
  onDeleteFromTrash(id: string): void;
  onEmptyTrash?: () => void;
  onSaveNote?: (note: StoreNote) => void;
  onOpenFeedback?: () => void;
  onImportFiles?: (files: File[]) => void;
  onResolveConflict?: (note: StoreNote, choice: ConflictChoice) => Promise<unknown> | void;
  userKey?: string;
  logoSrc: string;
  theme: "light" | "dark";
  headerActions?: ReactNode;
}

const hasFiles = (e: React.DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");

function isTextField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  const tag = el?.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || !!el?.isContentEditable;
}

export function NotesList(props: NotesListProps) {
  const { loading, userKey = "anon", theme } = props;
  const notes = useStore((s) => s.notes);
  const trash = useStore((s) => s.trash);
  const listCategory = useStore((s) => s.listCategory);
  const setListCategory = useStore((s) => s.setListCategory);
  const syncStatus = useStore((s) => s.syncStatus);
  const syncConflictCount = useStore((s) => s.syncConflictCount);
  const syncPendingCount = useStore((s) => s.syncPendingCount);
  const lastSyncedAt = useStore((s) => s.lastSyncedAt);

  const width = useWindowWidth();
  const layout = layoutForWidth(width);
  const narrow = layout === "narrow";

  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<Selection>(EMPTY_SELECTION);
  const [fanOpen, setFanOpen] = useState(false);
  const [dragging, setDragging] = useState(false);
  const [overTrash, setOverTrash] = useState(false);
  const [custom, setCustom] = useState<CustomCategory[]>(() => readCustomCategories(userKey));
  const [dropping, setDropping] = useState(false);
  const dropDepth = useRef(0);
  const trashButton = useRef<HTMLButtonElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const host = useRef(props);
  host.current = props;

  useEffect(() => {
    const read = () => setCustom(readCustomCategories(userKey));
    read();
    window.addEventListener(CATEGORIES_CHANGED_EVENT, read);
    return () => window.removeEventListener(CATEGORIES_CHANGED_EVENT, read);
  }, [userKey]);

  const categories = useMemo(() => mergeCategories(custom, notes), [custom, notes]);
  const categoryNames = useMemo(() => categories.map((c) => c.name), [categories]);
  const navItems = useMemo<NavItem[]>(
    () => [{ label: "Home", value: null }, ...categories.map((c) => ({ label: c.name, value: c.name.toLowerCase(), svg: c.icon }))],
    [categories],
  );
  const shown = useMemo(() => filterNotes(notes, listCategory, search), [notes, listCategory, search]);
  const shownRef = useRef(shown);
  shownRef.current = shown;
  // Cards skip redraws that only change callbacks, so their handlers read the selection here.
  const selectionRef = useRef(selection);
  selectionRef.current = selection;

  // The page background and the browser's theme colour follow the library while it is mounted.
  useEffect(() => {
    const body = document.body.style;
    body.background = "var(--home-gradient)";
    body.backgroundAttachment = "fixed";
    document.querySelector('meta[name="theme-color"]')?.setAttribute("content", theme === "dark" ? "#202023" : "#C8CBD1");
    return () => {
      body.background = "";
      body.backgroundAttachment = "";
    };
  }, [theme]);

  // ⌘A selects every shown card (not while typing); Escape clears the selection.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.metaKey || e.ctrlKey) && e.key.toLowerCase() === "a" && !isTextField(e.target)) {
        if (document.querySelector(".tdl-workspace-editor")) return;
        e.preventDefault();
        setSelection({ ids: new Set(shownRef.current.map((n) => n.id)), anchor: null });
      } else if (e.key === "Escape") {
        setSelection((s) => (s.ids.size ? EMPTY_SELECTION : s));
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const getTrashRect = useCallback(() => trashButton.current?.getBoundingClientRect() ?? null, []);

  const onCardClick = (note: StoreNote) => (e: React.MouseEvent<HTMLElement>) => {
    if (e.metaKey || e.ctrlKey) {
      setSelection((s) => toggleSelect(s, note.id));
      return;
    }
    if (e.shiftKey) {
      setSelection((s) => rangeSelect(s, shownRef.current.map((n) => n.id), note.id));
      return;
    }
    const current = selectionRef.current;
    if (current.ids.size > 0 && !current.ids.has(note.id)) setSelection(EMPTY_SELECTION);
    const box = e.currentTarget.getBoundingClientRect();
    props.onSelect(note, { x: box.left + box.width / 2, y: box.top + box.height / 2 });
  };

  const dropToTrash = (note: StoreNote) => {
    const going = notesToTrash(note, selectionRef.current, useStore.getState().notes);
    for (const n of going) host.current.onTrashNote(n);
    if (going.length > 1) setSelection(EMPTY_SELECTION);
  };

  const line = syncStatusLine({
    status: syncStatus,
    pendingCount: syncPendingCount,
    conflictCount: syncConflictCount,
    lastSyncedAt,
    noteCount: notes.length,
  });

  const emptyText = search.trim() || listCategory !== null ? "No notes match." : "No notes yet — hit New to start writing.";
  let gridContent: ReactNode = undefined;
  if (loading) {
    gridContent = (
      <div className="tdl-grid-placeholders">
        {Array.from({ length: 6 }, (_, i) => (
          <SkeletonCard key={i} index={i} />
        ))}
      </div>
    );
  } else if (shown.length === 0) {
    gridContent = <p className="tdl-grid-empty">{emptyText}</p>;
  }

  const dropHandlers = props.onImportFiles
    ? {
        onDragEnter: (e: React.DragEvent) => {
          if (!hasFiles(e)) return;
          dropDepth.current += 1;
          setDropping(true);
        },
        onDragLeave: (e: React.DragEvent) => {
          if (!hasFiles(e)) return;
          dropDepth.current = Math.max(0, dropDepth.current - 1);
          if (dropDepth.current === 0) setDropping(false);
        },
        onDragOver: (e: React.DragEvent) => {
          if (!hasFiles(e)) return;
          e.preventDefault();
          e.dataTransfer.dropEffect = "copy";
        },
        onDrop: (e: React.DragEvent) => {
          if (!hasFiles(e)) return;
          e.preventDefault();
          dropDepth.current = 0;
          setDropping(false);
          const files = Array.from(e.dataTransfer.files);
          if (files.length > 0) host.current.onImportFiles?.(files);
        },
      }
    : {};

  return (
    <div
      className={`tdl-list tdl-list-${layout}`}
      {...dropHandlers}
      onClick={(e) => e.target === e.currentTarget && setSelection(EMPTY_SELECTION)}
    >
      <a
        href="#notes"
        className="tdl-skip-link"
        onClick={(e) => {
          e.preventDefault();
          focusFirstCard(grid.current);
        }}
      >
        Skip to notes
      </a>
      <motion.header
        className="tdl-topbar"
        initial={{ opacity: 0, y: -10 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ duration: 0.45 }}
      >
        <div className="tdl-brand">
          <img src={props.logoSrc} width={36} height={36} alt="Tindral logo" />
          {!narrow && (
            <div className="tdl-brand-text">
              <TextPressure text="Tindral" width={168} height={34} color="var(--card-title)" />
              <button
                type="button"
                className={`tdl-sync-line is-${line.tone}${line.clickable ? " is-clickable" : ""}`}
                title={line.tooltip}
                onClick={() => line.clickable && window.dispatchEvent(new Event("force-sync"))}
              >
                {line.text}
              </button>
            </div>
          )}
        </div>
        <div className="tdl-search">
          <i className="ri-search-line" aria-hidden="true" />
          <input
            type="search"
            placeholder="Search"
            aria-label="Search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          {search && (
            <button type="button" className="tdl-search-clear" aria-label="Clear search" title="Clear search" onClick={() => setSearch("")}>
              <i className="ri-close-line" aria-hidden="true" />
            </button>
          )}
        </div>
        <div className="tdl-actions">
          <button type="button" className="tdl-new" title="New note" aria-label="New note" onClick={() => props.onNew()}>
            <i className="ri-add-line" aria-hidden="true" />
            {!narrow && <span>New</span>}
          </button>
          {props.headerActions}
        </div>
      </motion.header>

      {narrow && <CategoryChips items={navItems} selected={listCategory} onChoose={setListCategory} />}

      <div className="tdl-content" onClick={(e) => e.target === e.currentTarget && setSelection(EMPTY_SELECTION)}>
        {!narrow && (
          <aside className="tdl-sidebar">
            <LibraryNav items={navItems} selected={listCategory} onChoose={setListCategory} />
            <div className="tdl-sidebar-foot">
              <DesktopUpdateButton />
              {props.onOpenFeedback && (
                <button type="button" className="tdl-side-button" title="Send feedback" onClick={props.onOpenFeedback}>
                  <i className="ri-chat-smile-2-line" aria-hidden="true" />
                  <span>Feedback</span>
                </button>
              )}
              <TrashFan
                ref={trashButton}
                trash={trash}
                dragging={dragging}
                overTrash={overTrash}
                open={fanOpen}
                onOpenChange={setFanOpen}
                onOpenFromTrash={props.onOpenFromTrash}
                onRestoreFromTrash={props.onRestoreFromTrash}
                onDeleteFromTrash={props.onDeleteFromTrash}
                onEmptyTrash={props.onEmptyTrash}
              />
            </div>
          </aside>
        )}
        <main className="tdl-main" id="notes">
          <DefaultAppBanner />
          <NoteGrid
            items={shown}
            layout={layout}
            gridRef={grid}
            onBackgroundClick={() => setSelection(EMPTY_SELECTION)}
            renderCard={(note, index) => (
              <NoteCard
                note={note}
                index={index}
                selected={selection.ids.has(note.id)}
                onClick={onCardClick(note)}
                categoryOptions={categoryNames}
                onChangeCategory={props.onSaveNote ? (category) => host.current.onSaveNote?.({ ...note, category }) : undefined}
                getTrashRect={narrow ? undefined : getTrashRect}
                onDropToTrash={() => dropToTrash(note)}
                onDragActiveChange={setDragging}
                onOverTrashChange={setOverTrash}
                onResolveConflict={
                  props.onResolveConflict ? (choice) => host.current.onResolveConflict?.(note, choice) : undefined
                }
              />
            )}
          >
            {gridContent}
          </NoteGrid>
        </main>
      </div>

      {dropping && (
        <div className="tdl-drop-overlay" aria-hidden="true">
          <div className="tdl-drop-panel">
            <i className="ri-upload-cloud-2-line" />
            <strong>Drop to import</strong>
            <span>Markdown (.md) files become new notes</span>
          </div>
        </div>
      )}
    </div>
  );
}
