import { describe, expect, it } from "vitest";
import {
  arrowTarget,
  EMPTY_SELECTION,
  emptyTrashLabel,
  filterNotes,
  gridColumns,
  layoutForWidth,
  notesToTrash,
  rangeSelect,
  syncStatusLine,
  toggleSelect,
  trashBadge,
  visibleCards,
} from "./noteListFilter";

const note = (id: string, title: string, content = "", category = "uncategorized") => ({ id, title, content, category });

describe("filterNotes", () => {
  const notes = [
    note("1", "Trip", "See [map](https://maps.example/lisbon)", "Blogs"),
    note("2", "Groceries", "![x](img/pantry.png)"),
    note("3", "Essay", "draft", ""),
  ];
  it("matches the raw content, link targets and image paths included", () => {
    expect(filterNotes(notes, null, " LISBON ").map((n) => n.id)).toEqual(["1"]);
    expect(filterNotes(notes, null, "pantry").map((n) => n.id)).toEqual(["2"]);
    expect(filterNotes(notes, null, "trip see").map((n) => n.id)).toEqual(["1"]);
  });
  it("filters by the lower-cased category; uncategorized notes show under Home only", () => {
    expect(filterNotes(notes, "blogs", "").map((n) => n.id)).toEqual(["1"]);
    expect(filterNotes(notes, null, "").map((n) => n.id)).toEqual(["1", "2", "3"]);
    expect(filterNotes(notes, "drafts", "")).toEqual([]);
  });
});

describe("syncStatusLine", () => {
  const base = { status: "idle" as const, pendingCount: 0, conflictCount: 0, lastSyncedAt: null, noteCount: 13 };
  it.each([
    [{ status: "syncing" }, "Syncing… · 13 notes", false],
    [{ status: "offline", pendingCount: 2 }, "Offline · 2 pending · 13 notes", true],
    [{ status: "offline" }, "Offline · 13 notes", true],
    [{ status: "conflict", conflictCount: 1 }, "1 conflict · 13 notes", false],
    [{ status: "conflict", conflictCount: 3 }, "3 conflicts · 13 notes", false],
    [{ status: "synced", noteCount: 1 }, "Synced · 1 note", false],
    [{ pendingCount: 4 }, "4 to sync · 13 notes", true],
    [{ lastSyncedAt: "2026-01-01T00:00:00.000Z" }, "On this device · 13 notes", false],
    [{}, "13 notes", false],
  ] as const)("%o reads %s", (over, text, clickable) => {
    const line = syncStatusLine({ ...base, ...over });
    expect(line.text).toBe(text);
    expect(line.clickable).toBe(clickable);
  });
  it("explains a conflict, then the last sync, then local storage", () => {
    expect(syncStatusLine({ ...base, status: "conflict", conflictCount: 1 }).tooltip).toMatch(/^Local and cloud both changed/);
    expect(syncStatusLine({ ...base, lastSyncedAt: "2026-01-01T00:00:00.000Z" }).tooltip).toMatch(/^Last synced /);
    expect(syncStatusLine(base).tooltip).toBe("Notes are stored on this device and sync when online.");
  });
});

describe("grid", () => {
  it.each([
    [640, 600, "narrow", 1],
    [800, 500, "medium", 2],
    [1100, 700, "wide", 3],
    [1800, 1504, "wide", 4],
  ] as const)("window %i, grid %i: %s with %i columns", (win, grid, layout, columns) => {
    expect(layoutForWidth(win)).toBe(layout);
    expect(gridColumns(layoutForWidth(win), grid)).toBe(columns);
  });
  it("moves by the step and stops at the ends", () => {
    expect(arrowTarget("ArrowDown", 1, 10, 3)).toBe(4);
    expect(arrowTarget("ArrowDown", 8, 10, 3)).toBe(8);
    expect(arrowTarget("ArrowLeft", 0, 10, 3)).toBe(0);
    expect(arrowTarget("ArrowRight", 9, 10, 3)).toBe(9);
    expect(arrowTarget("Enter", 1, 10, 3)).toBeNull();
  });
  it("renders only the rows near the viewport", () => {
    expect(visibleCards(0, 600, 200, 3, 10_000, 1)).toEqual({ first: 0, last: 11 });
    expect(visibleCards(21_600, 600, 200, 3, 10_000, 1)).toEqual({ first: 297, last: 311 });
    expect(visibleCards(0, 600, 200, 3, 0)).toEqual({ first: 0, last: -1 });
  });
});

describe("selection", () => {
  const shown = ["a", "b", "c", "d", "e"];
  it("toggles, selects ranges from the anchor and starts at the first card when the anchor is gone", () => {
    let sel = toggleSelect(EMPTY_SELECTION, "b");
    sel = rangeSelect(sel, shown, "d");
    expect([...sel.ids].sort()).toEqual(["b", "c", "d"]);
    expect(sel.anchor).toBe("b");
    expect([...rangeSelect({ ids: new Set(), anchor: "zz" }, shown, "c").ids].sort()).toEqual(["a", "b", "c"]);
    expect(rangeSelect(EMPTY_SELECTION, shown, "c")).toEqual({ ids: new Set(["c"]), anchor: "c" });
    expect(toggleSelect(toggleSelect(EMPTY_SELECTION, "a"), "a").ids.size).toBe(0);
  });
  it("trashes the whole selection only when the dragged card belongs to it", () => {
    const notes = shown.map((id) => ({ id }));
    const sel = { ids: new Set(["a", "b", "c"]), anchor: "a" };
    expect(notesToTrash({ id: "d" }, sel, notes).map((n) => n.id)).toEqual(["d"]);
    expect(notesToTrash({ id: "b" }, sel, notes).map((n) => n.id)).toEqual(["a", "b", "c"]);
  });
});

describe("trash labels", () => {
  it("caps the badge and words the armed button", () => {
    expect([trashBadge(0), trashBadge(9), trashBadge(12)]).toEqual([null, "9", "9+"]);
    expect(emptyTrashLabel(false, 3)).toBe("Empty trash…");
    expect(emptyTrashLabel(true, 1)).toBe("Permanently delete 1 note?");
    expect(emptyTrashLabel(true, 12)).toBe("Permanently delete all 12 notes?");
  });
});
