import { beforeEach, describe, expect, it } from "vitest";
import type { Note } from "./lib/note";
import { useStore } from "./store";

function note(id: string, title = id): Note {
  return {
    id,
    title,
    content: "",
    category: "uncategorized",
    author: "Me",
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-01T00:00:00.000Z",
  };
}

const initial = useStore.getState();
beforeEach(() => useStore.setState(initial, true));

const ids = (list: { id: string }[]) => list.map((n) => n.id);

describe("note lists", () => {
  it.each([
    ["setNotes", "notes"],
    ["setTrash", "trash"],
  ] as const)("%s keeps the first note of each id and the order", (op, field) => {
    useStore.getState()[op]([note("a", "first"), note("b"), note("a", "second"), note("c"), note("b")]);
    const list = useStore.getState()[field];
    expect(ids(list)).toEqual(["a", "b", "c"]);
    expect(list[0].title).toBe("first");
  });

  it("addNote puts a new note first and acts as an update for a known id", () => {
    const s = useStore.getState();
    s.setNotes([note("a"), note("b")]);
    s.addNote(note("c"));
    expect(ids(useStore.getState().notes)).toEqual(["c", "a", "b"]);
    s.addNote(note("a", "edited"));
    const notes = useStore.getState().notes;
    expect(ids(notes)).toEqual(["c", "a", "b"]);
    expect(notes[1].title).toBe("edited");
  });

  it("updateNote replaces in place in both lists and never adds", () => {
    const s = useStore.getState();
    s.setNotes([note("a"), note("b")]);
    s.setTrash([note("t")]);
    s.updateNote(note("b", "B"));
    s.updateNote(note("t", "T"));
    expect(useStore.getState().notes.map((n) => n.title)).toEqual(["a", "B"]);
    expect(useStore.getState().trash[0].title).toBe("T");

    const before = useStore.getState();
    s.updateNote(note("unknown"));
    const after = useStore.getState();
    expect(after.notes).toBe(before.notes);
    expect(after.trash).toBe(before.trash);
  });

  it("writes build new lists so readers see the change by identity", () => {
    const s = useStore.getState();
    s.setNotes([note("a"), note("b")]);
    const before = useStore.getState().notes;
    s.updateNote(note("a", "A"));
    expect(useStore.getState().notes).not.toBe(before);
    expect(before[0].title).toBe("a");
  });
});

describe("trash", () => {
  it("moveToTrash stamps deletedAt; restore returns the note to the top without it", () => {
    const s = useStore.getState();
    s.setNotes([note("a"), note("b"), note("c")]);
    s.moveToTrash(note("b"));
    let state = useStore.getState();
    expect(ids(state.notes)).toEqual(["a", "c"]);
    expect(state.trash[0].id).toBe("b");
    expect(state.trash[0].deletedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    s.restoreFromTrash("b");
    state = useStore.getState();
    expect(ids(state.notes)).toEqual(["b", "a", "c"]);
    expect(state.trash).toEqual([]);
    expect("deletedAt" in state.notes[0]).toBe(false);
  });

  it("restoreFromTrash of an unknown id leaves the state exactly as it is", () => {
    const s = useStore.getState();
    s.setNotes([note("a")]);
    s.setTrash([note("t")]);
    const before = useStore.getState();
    let notified = 0;
    const unsubscribe = useStore.subscribe(() => notified++);
    s.restoreFromTrash("nope");
    unsubscribe();
    expect(useStore.getState()).toBe(before);
    expect(notified).toBe(0);
  });

  it("a repeated move never lists a note twice", () => {
    const s = useStore.getState();
    s.setNotes([note("a")]);
    s.moveToTrash(note("a"));
    s.moveToTrash(note("a"));
    expect(ids(useStore.getState().trash)).toEqual(["a"]);
    s.addNote(note("a"));
    s.restoreFromTrash("a");
    expect(ids(useStore.getState().notes)).toEqual(["a"]);
  });

  it("removeNote and deleteFromTrash each touch only their own list", () => {
    const s = useStore.getState();
    s.setNotes([note("a")]);
    s.setTrash([note("a")]);
    s.removeNote("a");
    expect(useStore.getState().trash).toHaveLength(1);
    s.setNotes([note("a")]);
    s.deleteFromTrash("a");
    expect(ids(useStore.getState().notes)).toEqual(["a"]);
    expect(useStore.getState().trash).toEqual([]);
  });
});

describe("setSyncState", () => {
  const sync = () => {
    const { syncStatus, syncConflictCount, syncPendingCount, lastSyncedAt } = useStore.getState();
    return { syncStatus, syncConflictCount, syncPendingCount, lastSyncedAt };
  };
  const full = {
    status: "synced",
    conflictCount: 2,
    pendingCount: 3,
    lastSyncedAt: "2026-01-01T00:00:00.000Z",
  } as const;
  const start = {
    syncStatus: "synced",
    syncConflictCount: 2,
    syncPendingCount: 3,
    lastSyncedAt: "2026-01-01T00:00:00.000Z",
  };

  it.each([
    ["only status", { status: "syncing" }, { ...start, syncStatus: "syncing" }],
    ["nulls for status and counts", { status: null, conflictCount: null, pendingCount: null }, start],
    ["zero counts", { conflictCount: 0, pendingCount: 0 }, { ...start, syncConflictCount: 0, syncPendingCount: 0 }],
    ["lastSyncedAt null clears it", { lastSyncedAt: null }, { ...start, lastSyncedAt: null }],
    ["lastSyncedAt undefined keeps it", { lastSyncedAt: undefined }, start],
    ["empty update", {}, start],
  ] as const)("%s", (_name, update, expected) => {
    useStore.getState().setSyncState(full);
    useStore.getState().setSyncState(update);
    expect(sync()).toEqual(expected);
  });
});
