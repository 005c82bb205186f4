// The notes list's pure rules: which notes show, the sync status line, the
// grid's layout and the selection.

import type { SyncUiStatus } from "../store";
import type { Note } from "./note";

/** Notes passing the category filter (exact, lower-cased) and the search (title + raw content). */
export function filterNotes<T extends Pick<Note, "title" | "content" | "category">>(
  notes: readonly T[],
  category: string | null,
  search: string,
): T[] {
  const q = search.trim().toLowerCase();
  return notes.filter((note) => {
    if (category !== null && (note.category ?? "").toLowerCase() !== category) return false;
    if (!q) return true;
    return `${note.title} ${note.content}`.toLowerCase().includes(q);
  });
}

export interface SyncLineInput {
  status: SyncUiStatus;
  pendingCount: number;
  conflictCount: number;
  lastSyncedAt: string | null;
  noteCount: number;
  locale?: string;
}

export interface SyncLine {
  text: string;
  tooltip: string;
  /** A click asks for a sync at once. */
  clickable: boolean;
  tone: "conflict" | "syncing" | "faint";
}

function statusPart({ status, pendingCount, conflictCount, lastSyncedAt }: SyncLineInput): string | null {
  switch (status) {
    case "syncing":
      return "Syncing…";
    case "offline":
      return pendingCount > 0 ? `Offline · ${pendingCount} pending` : "Offline";
    case "conflict":
      return conflictCount === 1 ? "1 conflict" : `${conflictCount} conflicts`;
    case "synced":
      return "Synced";
    default:
      if (pendingCount > 0) return `${pendingCount} to sync`;
      return lastSyncedAt ? "On this device" : null;
  }
}

export const CONFLICT_TOOLTIP =
  "Local and cloud both changed on some notes. Open a note marked Conflict to choose Keep mine, Keep cloud, or Keep both.";

export function syncStatusLine(input: SyncLineInput): SyncLine {
  const count = input.noteCount === 1 ? "1 note" : `${input.noteCount} notes`;
  const status = statusPart(input);
  let tooltip: string;
  if (input.status === "conflict") tooltip = CONFLICT_TOOLTIP;
  else if (input.lastSyncedAt) tooltip = `Last synced ${new Date(input.lastSyncedAt).toLocaleString(input.locale)}`;
  else tooltip = "Notes are stored on this device and sync when online.";
  return {
    text: status ? `${status} · ${count}` : count,
    tooltip,
    clickable: input.status === "offline" || input.pendingCount > 0,
    tone: input.status === "conflict" ? "conflict" : input.status === "syncing" ? "syncing" : "faint",
  };
}

export type ListLayout = "narrow" | "medium" | "wide";

export const NARROW_MAX = 640;
export const MEDIUM_MAX = 1024;
export const GRID_GAP = 16;
const CARD_MIN = 360;

export function layoutForWidth(windowWidth: number): ListLayout {
  if (windowWidth <= NARROW_MAX) return "narrow";
  return windowWidth <= MEDIUM_MAX ? "medium" : "wide";
}

/** Columns of the grid; the arrow keys' vertical step is the same number. */
export function gridColumns(layout: ListLayout, gridWidth: number): number {
  if (layout === "narrow") return 1;
  if (layout === "medium") return 2;
  return Math.max(3, Math.floor((gridWidth + GRID_GAP) / (CARD_MIN + GRID_GAP)));
}

/** The index an arrow key moves focus to; arrows stop at the ends. */
export function arrowTarget(key: string, index: number, count: number, step: number): number | null {
  const delta = key === "ArrowLeft" ? -1 : key === "ArrowRight" ? 1 : key === "ArrowUp" ? -step : key === "ArrowDown" ? step : 0;
  if (delta === 0) return null;
  const next = index + delta;
  return next < 0 || next >= count ? index : next;
}

export interface Selection {
  ids: ReadonlySet<string>;
  anchor: string | null;
}

export const EMPTY_SELECTION: Selection = { ids: new Set(), anchor: null };

/** ⌘/Ctrl-click: toggles the card and makes it the anchor. */
export function toggleSelect(sel: Selection, id: string): Selection {
  const ids = new Set(sel.ids);
  if (ids.has(id)) ids.delete(id);
  else ids.add(id);
  return { ids, anchor: id };
}

/** Shift-click: adds the shown cards from the anchor (or the first card) to the clicked one. */
export function rangeSelect(sel: Selection, shownIds: readonly string[], id: string): Selection {
  if (!sel.anchor) return { ids: new Set([id]), anchor: id };
  const to = shownIds.indexOf(id);
  const anchorAt = shownIds.indexOf(sel.anchor);
  const from = anchorAt >= 0 ? anchorAt : 0;
  const ids = new Set(sel.ids);
  for (let i = Math.min(from, to); i <= Math.max(from, to); i++) ids.add(shownIds[i]);
  return { ids, anchor: sel.anchor };
}

/** The notes a drop on the Trash button sends there: the selection when the card is part of one. */
export function notesToTrash<T extends { id: string }>(dragged: T, sel: Selection, notes: readonly T[]): T[] {
  if (sel.ids.size > 1 && sel.ids.has(dragged.id)) return notes.filter((n) => sel.ids.has(n.id));
  return [dragged];
}

export function trashBadge(count: number): string | null {
  if (count <= 0) return null;
  return count > 9 ? "9+" : String(count);
}

export function emptyTrashLabel(armed: boolean, count: number): string {
  if (!armed) return "Empty trash…";
  return count === 1 ? "Permanently delete 1 note?" : `Permanently delete all ${count} notes?`;
}

/** Where fan item i sits above the Trash button. */
export function fanItemPlacement(i: number): { bottom: number; shiftX: number; rotate: number; delayMs: number } {
  return { bottom: 62 * i + 42, shiftX: 2.6 * i * i, rotate: i * 3, delayMs: 40 * i };
}

export interface VisibleRange {
  first: number;
  last: number;
}

/** Indexes of the cards whose rows meet the viewport, with `overscan` rows either side. */
export function visibleCards(
  scrollTop: number,
  viewportHeight: number,
  rowHeight: number,
  columns: number,
  count: number,
  overscan = 2,
): VisibleRange {
  if (count === 0 || rowHeight <= 0) return { first: 0, last: -1 };
  const pitch = rowHeight + GRID_GAP;
  const rows = Math.ceil(count / columns);
  const firstRow = Math.max(0, Math.floor(scrollTop / pitch) - overscan);
  const lastRow = Math.min(rows - 1, Math.floor((scrollTop + viewportHeight) / pitch) + overscan);
  return { first: firstRow * columns, last: Math.min(count - 1, (lastRow + 1) * columns - 1) };
}
