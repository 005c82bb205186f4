// The window's shared state: the notes the workspace shows, the trash, the
// list's category filter and the sync status line. Nothing here is persisted;
// the vault and the backend hold the durable copies and refill it on start.

import { create } from "zustand";
import { isoNow, type Note } from "./lib/note";

export type SyncUiStatus = "idle" | "syncing" | "synced" | "offline" | "conflict";

/** A note as the store holds it: `deletedAt` is set while it sits in the trash. */
export type StoreNote = Note & { deletedAt?: string };

export interface SyncStateUpdate {
  status?: SyncUiStatus | null;
  conflictCount?: number | null;
  pendingCount?: number | null;
  /** Present (even as null) replaces the field; null clears it. */
  lastSyncedAt?: string | null;
}

export interface StoreState {
  notes: StoreNote[];
  trash: StoreNote[];
  listCategory: string | null;
  syncStatus: SyncUiStatus;
  syncConflictCount: number;
  syncPendingCount: number;
  lastSyncedAt: string | null;

  setNotes: (notes: StoreNote[]) => void;
  setTrash: (trash: StoreNote[]) => void;
  setListCategory: (category: string | null) => void;
  setSyncState: (update: SyncStateUpdate) => void;
  updateNote: (note: StoreNote) => void;
  addNote: (note: StoreNote) => void;
  removeNote: (id: string) => void;
  moveToTrash: (note: StoreNote) => void;
  restoreFromTrash: (id: string) => void;
  deleteFromTrash: (id: string) => void;
}

/** Keeps the first note of every id, in list order. */
function dedupeById<T extends { id: string }>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  const out: T[] = [];
  for (const item of list) {
    if (seen.has(item.id)) continue;
    seen.add(item.id);
    out.push(item);
  }
  return out;
}

function replaceById(list: StoreNote[], note: StoreNote): StoreNote[] {
  return list.some((n) => n.id === note.id) ? list.map((n) => (n.id === note.id ? note : n)) : list;
}

function withoutId(list: StoreNote[], id: string): StoreNote[] {
  return list.filter((n) => n.id !== id);
}

export const useStore = create<StoreState>()((set) => ({
  notes: [],
  trash: [],
  listCategory: null,
  syncStatus: "idle",
  syncConflictCount: 0,
  syncPendingCount: 0,
  lastSyncedAt: null,

  setNotes: (notes) => set({ notes: dedupeById(notes) }),
  setTrash: (trash) => set({ trash: dedupeById(trash) }),
  setListCategory: (category) => set({ listCategory: category }),

  setSyncState: (update) =>
    set((s) => ({
      syncStatus: update.status ?? s.syncStatus,
      syncConflictCount: update.conflictCount ?? s.syncConflictCount,
      syncPendingCount: update.pendingCount ?? s.syncPendingCount,
      lastSyncedAt: update.lastSyncedAt !== undefined ? update.lastSyncedAt : s.lastSyncedAt,
    })),

  updateNote: (note) =>
    set((s) => {
      const notes = replaceById(s.notes, note);
      const trash = replaceById(s.trash, note);
      return notes === s.notes && trash === s.trash ? s : { notes, trash };
    }),

  addNote: (note) =>
    set((s) => ({
      notes: s.notes.some((n) => n.id === note.id) ? replaceById(s.notes, note) : [note, ...s.notes],
    })),

  removeNote: (id) => set((s) => ({ notes: withoutId(s.notes, id) })),

  // Both moves also drop a stale entry of the same id from the target list,
  // so a repeated move never shows the note twice.
  moveToTrash: (note) =>
    set((s) => ({
      notes: withoutId(s.notes, note.id),
      trash: [{ ...note, deletedAt: isoNow() }, ...withoutId(s.trash, note.id)],
    })),

  restoreFromTrash: (id) =>
    set((s) => {
      const trashed = s.trash.find((n) => n.id === id);
      if (!trashed) return s;
      const { deletedAt: _cleared, ...restored } = trashed;
      return {
        trash: withoutId(s.trash, id),
        notes: [restored, ...withoutId(s.notes, id)],
      };
    }),

  deleteFromTrash: (id) => set((s) => ({ trash: withoutId(s.trash, id) })),
}));
