import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STREAKS_NOTE_ID, type ApiNote } from "./note";
import { findFloodDupeIds, foldRefusedWrite, mergePull, type FolderRemovals, type SyncSnapshot } from "./notesSync";
import { memoryStorage } from "./testing/memoryStorage";
import { createSimWorld, SIM_USER, type SimWorld } from "./testing/simWorld";
import { asDirtyLocal, asSynced, type VaultNote } from "./vaultRecords";

const T0 = "2026-03-01T10:00:00.000Z";
const T1 = "2026-03-01T11:00:00.000Z";
const T2 = "2026-03-01T12:00:00.000Z";

function row(id: string, over: Partial<ApiNote> = {}): ApiNote {
  return {
    id,
    title: `title ${id}`,
    content: `body ${id}`,
    category: "uncategorized",
    author: "Ada",
    createdAt: T0,
    updatedAt: T1,
    trashed: false,
    ...over,
  };
}

describe("mergePull", () => {
  const own = (ids: Record<string, string>) => (id: string, stamp: string) => ids[id] === stamp;

  it.each([
    {
      case: "new cloud row is taken as synced",
      local: [] as VaultNote[],
      cloud: [row("a")],
      expect: { id: "a", dirty: false, baseUpdatedAt: T1, conflict: false },
    },
    {
      case: "clean local record: the server wins",
      local: [asSynced(row("a", { content: "old", updatedAt: T0 }))],
      cloud: [row("a", { updatedAt: T1 })],
      expect: { id: "a", dirty: false, content: "body a", baseUpdatedAt: T1, conflict: false },
    },
    {
      case: "dirty, server moved past the base: conflict, local text kept",
      local: [asDirtyLocal(row("a", { content: "mine" }), asSynced(row("a", { updatedAt: T0 })))],
      cloud: [row("a", { content: "theirs", updatedAt: T1 })],
      expect: { id: "a", dirty: true, content: "mine", baseUpdatedAt: T0, conflict: true },
    },
    {
      case: "dirty, server shows this device's own stamp: no conflict, base moves",
      local: [asDirtyLocal(row("a", { content: "typed on" }), asSynced(row("a", { updatedAt: T0 })))],
      cloud: [row("a", { content: "pushed", updatedAt: T2 })],
      own: { a: T2 },
      expect: { id: "a", dirty: true, content: "typed on", baseUpdatedAt: T2, conflict: false },
    },
    {
      case: "dirty, the server already holds the same text: confirmed clean",
      local: [asDirtyLocal(row("a", { content: "same" }), asSynced(row("a", { content: "x", updatedAt: T0 })))],
      cloud: [row("a", { content: "same", updatedAt: T1 })],
      expect: { id: "a", dirty: false, baseUpdatedAt: T1, conflict: false },
    },
    {
      case: "dirty, never synced, server has it: no conflict",
      local: [asDirtyLocal(row("a", { content: "draft" }))],
      cloud: [row("a", { content: "other", updatedAt: T1 })],
      expect: { id: "a", dirty: true, content: "draft", baseUpdatedAt: null, conflict: false },
    },
    {
      case: "clean, the list left before this device's write was answered: the older row is no news",
      local: [asSynced(row("a", { content: "saved later", updatedAt: T2 }))],
      cloud: [row("a", { content: "older", updatedAt: T1 })],
      expect: { id: "a", dirty: false, content: "saved later", baseUpdatedAt: T2, conflict: false },
    },
    {
      case: "dirty, the list is older than the base: no conflict with the older row",
      local: [asDirtyLocal(row("a", { content: "typing" }), asSynced(row("a", { updatedAt: T2 })))],
      cloud: [row("a", { content: "older", updatedAt: T1 })],
      expect: { id: "a", dirty: true, content: "typing", baseUpdatedAt: T2, conflict: false },
    },
    {
      case: "dirty, typed over an older text than the base's: the base's text stays the conflict copy",
      local: [
        asDirtyLocal(
          { ...row("a", { content: "typed on the old text" }), editedFrom: "old text" },
          asSynced(row("a", { content: "pulled", updatedAt: T1 })),
        ),
      ],
      cloud: [row("a", { content: "pulled", updatedAt: T1 })],
      expect: { id: "a", dirty: true, content: "typed on the old text", baseUpdatedAt: T1, conflict: true },
    },
  ])("$case", (c) => {
    const merged = mergePull(c.local, c.cloud, own(c.own ?? {}));
    const got = merged.find((r) => r.id === c.expect.id)!;
    expect(got.dirty).toBe(c.expect.dirty);
    expect(got.baseUpdatedAt).toBe(c.expect.baseUpdatedAt);
    expect(!!got.conflictServer).toBe(c.expect.conflict);
    if (c.expect.content) expect(got.content).toBe(c.expect.content);
  });

  it("keeps a clean record the cloud repeats as the same object, and takes any field the row changes or adds", () => {
    const kept = asSynced(row("a"));
    const covered = asSynced(row("b"));
    const merged = mergePull([kept, covered], [row("a"), row("b", { thumbnailUrl: "https://img.test/b.png" })], () => false);
    expect(merged.find((r) => r.id === "a")).toBe(kept);
    expect(merged.find((r) => r.id === "b")).toMatchObject({ thumbnailUrl: "https://img.test/b.png", dirty: false });
    const uncovered = mergePull([{ ...covered, thumbnailUrl: "https://img.test/old.png" }], [row("b")], () => false);
    expect(uncovered[0].thumbnailUrl).toBeUndefined();
  });

  it("keeps dirty, never-synced and local-file records missing from the cloud, drops clean synced ones", () => {
    const local = [
      asSynced(row("gone")),
      asDirtyLocal(row("edited"), asSynced(row("edited"))),
      { ...asDirtyLocal(row("new")), conflictServer: row("new") },
      asSynced(row("local:/tmp/a.md")),
    ];
    const merged = mergePull(local, [row("local:/tmp/a.md", { content: "never from the cloud" })], () => false);
    expect(merged.map((r) => r.id).sort()).toEqual(["edited", "local:/tmp/a.md", "new"]);
    expect(merged.find((r) => r.id === "new")!.conflictServer).toBeNull();
    expect(merged.find((r) => r.id === "local:/tmp/a.md")!.content).toBe("body local:/tmp/a.md");
  });

  it("keeps a file's conflict copy through every pull until the user decides", () => {
    const held = (id: string) => ({ ...row(id, { content: "outside", updatedAt: T2 }), fromFile: `${id}.md` });
    const local = [
      { ...asSynced(row("clean", { updatedAt: T0 })), conflictServer: held("clean") },
      { ...asDirtyLocal(row("typed", { content: "typed" }), asSynced(row("typed", { updatedAt: T0 }))), conflictServer: held("typed") },
      { ...asSynced(row("deleted", { updatedAt: T0 })), conflictServer: held("deleted") },
    ];
    const merged = mergePull(local, [row("clean", { content: "newer" }), row("typed", { content: "other device" })], () => false);
    const byId = new Map(merged.map((r) => [r.id, r]));
    expect(byId.get("clean")).toMatchObject({ content: "newer", dirty: false, baseUpdatedAt: T1, conflictServer: held("clean") });
    expect(byId.get("typed")).toMatchObject({ content: "typed", dirty: true, baseUpdatedAt: T0, conflictServer: held("typed") });
    expect(byId.get("deleted")).toMatchObject({ conflictServer: held("deleted") });
  });
});

describe("foldRefusedWrite", () => {
  const base = asSynced(row("a", { content: "v1", updatedAt: T0 }));
  const local = asDirtyLocal(row("a", { content: "mine" }), base);
  const refused = (over: Partial<ApiNote>) => ({ ...row("a", { updatedAt: T1, ...over }), refused: true as const });
  const own = (stamp: string) => (_id: string, s: string) => s === stamp;
  const none = () => false;

  it.each([
    { case: "another device's text: conflict, local text kept", record: local, row: refused({ content: "theirs" }), isOwn: none,
      expect: { content: "mine", dirty: true, baseUpdatedAt: T0, conflict: "theirs" } },
    { case: "the service already holds this text: clean at its stamp", record: local, row: refused({ content: "mine" }), isOwn: none,
      expect: { content: "mine", dirty: false, baseUpdatedAt: T1, conflict: undefined } },
    { case: "this device's own earlier save: base moves, still dirty", record: local, row: refused({ content: "mine before" }), isOwn: own(T1),
      expect: { content: "mine", dirty: true, baseUpdatedAt: T1, conflict: undefined } },
    { case: "a never-synced note whose id is taken by other text: conflict", record: asDirtyLocal(row("a", { content: "mine" })),
      row: refused({ content: "theirs" }), isOwn: none, expect: { content: "mine", dirty: true, baseUpdatedAt: null, conflict: "theirs" } },
  ])("$case", ({ record, row: answer, isOwn, expect: want }) => {
    const folded = foldRefusedWrite(record, answer, isOwn);
    expect(folded).toMatchObject({ content: want.content, dirty: want.dirty, baseUpdatedAt: want.baseUpdatedAt });
    expect(folded.conflictServer?.content).toBe(want.conflict);
    expect(folded.conflictServer ?? {}).not.toHaveProperty("refused");
  });
});

describe("findFloodDupeIds", () => {
  const fresh = (id: string, title: string, content: string, createdAt = T1): VaultNote =>
    asDirtyLocal(row(id, { title, content, createdAt }));

  it.each([
    { case: "empty Ideas 3 next to a synced Ideas", other: asSynced(row("s", { title: "Ideas" })), cand: fresh("c", "Ideas 3", ""), dropped: true },
    { case: "title family ignores case, forbidden characters and counters", other: asSynced(row("s", { title: "a/b: c?", content: "long text" })), cand: fresh("c", "A-B- C- 2 3", "text"), dropped: true },
    { case: "Chapter 2 with its own text survives", other: asSynced(row("s", { title: "Chapter" })), cand: fresh("c", "Chapter 2", "the second chapter"), dropped: false },
    { case: "exact clone of a long text under any title", other: asSynced(row("s", { title: "X", content: "x".repeat(32) })), cand: fresh("c", "Y", "x".repeat(32)), dropped: true },
    { case: "short clone under another title survives", other: asSynced(row("s", { title: "X", content: "short" })), cand: fresh("c", "Y", "short"), dropped: false },
    { case: "a trashed senior does not count", other: { ...asSynced(row("s", { title: "Ideas" })), trashed: true }, cand: fresh("c", "Ideas", ""), dropped: false },
    { case: "of two never-synced records the younger goes", other: fresh("s", "Ideas", "", T2), cand: fresh("c", "Ideas", "", T1), dropped: ["s"] },
  ])("$case", ({ other, cand, dropped }) => {
    const expected = dropped === true ? ["c"] : dropped === false ? [] : dropped;
    expect(findFloodDupeIds([other, cand])).toEqual(expected);
  });

  it("of identical twins created at the same instant, one survives", () => {
    const twins = [fresh("b", "Plan", "x".repeat(40)), fresh("a", "Plan", "x".repeat(40))];
    expect(findFloodDupeIds(twins)).toEqual(["b"]);
  });

  it("never drops a note that is on the server", () => {
    expect(findFloodDupeIds([asSynced(row("a", { title: "Ideas" })), asSynced(row("b", { title: "Ideas 2" }))])).toEqual([]);
  });
});

describe("sync cycles between devices", () => {
  let world: SimWorld;
  beforeEach(() => {
    world = createSimWorld();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(async () => {
    await world.dispose();
    vi.restoreAllMocks();
  });

  const mdFiles = (folder: string) => readdirSync(folder).filter((n) => n.endsWith(".md")).sort();

  it("a save sent at once, as the editor does, is off the count to send when its answer comes", async () => {
    const a = world.device("a");
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Shared", content: "v1" });
    await a.sync();
    const saved = await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, note.id))!, content: "v2" });
    expect(a.engine.getSyncSnapshot().pendingCount).toBe(1);
    const sent = { title: saved.title, content: saved.content, category: saved.category };
    await a.engine.storeWriteAnswer(SIM_USER, sent, await a.client.update(note.id, { ...sent, baseUpdatedAt: saved.baseUpdatedAt }));
    expect(a.engine.getSyncSnapshot()).toMatchObject({ pendingCount: 0, conflictCount: 0 });
  });

  it("ten triggers during a cycle cost exactly one more cycle", async () => {
    const a = world.device("a");
    const list = vi.fn(async () => []);
    const runs = Array.from({ length: 11 }, () => a.engine.runSyncCycle(SIM_USER, list, a.client));
    await Promise.all(runs);
    expect(list).toHaveBeenCalledTimes(2);
    expect(runs[1]).toBe(runs[10]);
  });

  it("keeps text typed during the pull and pushes it in the same cycle; a note made during the pull keeps its file", async () => {
    const a = world.device("a");
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Draft", content: "one" });
    await a.sync();
    let created: VaultNote | null = null;
    a.duringPull = async () => {
      await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, note.id))!, content: "one two" });
      created = await a.engine.vaultCreateNote(SIM_USER, { title: "Born in the pull", content: "new" });
    };
    const working = await a.sync();
    expect(working.find((r) => r.id === note.id)?.content).toBe("one two");
    expect(world.server.rows().find((r) => r.id === note.id)?.content).toBe("one two");
    expect((await a.vault.get(SIM_USER, created!.id))?.content).toBe("new");
    expect(mdFiles(a.folder)).toEqual(["Born in the pull.md", "Draft.md"]);
    expect(readFileSync(join(a.folder, "Draft.md"), "utf8")).toBe("one two");
  });

  it("creates at most 25 new notes per cycle, the rest in the next", async () => {
    const a = world.device("a");
    for (let i = 0; i < 30; i++) await a.engine.vaultCreateNote(SIM_USER, { title: `Note ${i}`, content: `own text ${i} ends here` });
    await a.sync();
    expect(world.server.rows()).toHaveLength(25);
    expect(console.log).toHaveBeenCalledWith(
      "pushDirty: create cap (25) reached — deferring remaining new notes to next cycle",
    );
    await a.sync();
    expect(world.server.rows()).toHaveLength(30);
  });

  it("another device's change to a note that is dirty here becomes a conflict that is not pushed", async () => {
    const a = world.device("a");
    const b = world.device("b");
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Shared", content: "v1" });
    await a.sync();
    await b.sync();
    world.clock.advance(1000);
    await b.engine.vaultSaveEdit(SIM_USER, { ...(await b.vault.get(SIM_USER, note.id))!, content: "from b" });
    await b.sync();
    await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, note.id))!, content: "from a" });
    const seen: SyncSnapshot[] = [];
    a.engine.subscribeSync((s) => seen.push(s));
    await a.sync();
    const record = (await a.vault.get(SIM_USER, note.id))!;
    expect(record.content).toBe("from a");
    expect(record.conflictServer?.content).toBe("from b");
    expect(world.server.rows()[0].content).toBe("from b");
    expect(a.engine.getSyncSnapshot()).toMatchObject({ status: "conflict", conflictCount: 1 });
    expect(seen.map((s) => s.status)).toEqual(["idle", "syncing", "conflict"]);
  });

  it("the streak record never carries a conflict copy", async () => {
    const a = world.device("a");
    const b = world.device("b");
    await a.engine.vaultCreateNote(SIM_USER, { id: STREAKS_NOTE_ID, title: "streaks", content: "{}" });
    await a.sync();
    await b.sync();
    await b.engine.vaultSaveEdit(SIM_USER, { ...(await b.vault.get(SIM_USER, STREAKS_NOTE_ID))!, content: '{"b":1}' });
    await b.sync();
    await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, STREAKS_NOTE_ID))!, content: '{"a":1}' });
    await a.sync();
    expect((await a.vault.get(SIM_USER, STREAKS_NOTE_ID))!.conflictServer).toBeNull();
    expect(world.server.rows()[0].content).toBe('{"a":1}');
  });

  it("a note deleted elsewhere leaves a clean device with its file pruned, and is sent again from a dirty one", async () => {
    const a = world.device("a");
    const b = world.device("b");
    const c = world.device("c");
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Doomed", content: "text" });
    await a.sync();
    await b.sync();
    await c.sync();
    await c.engine.vaultSaveEdit(SIM_USER, { ...(await c.vault.get(SIM_USER, note.id))!, content: "rescued" });
    await a.client.remove(note.id);
    await b.sync();
    expect(await b.vault.get(SIM_USER, note.id)).toBeNull();
    expect(mdFiles(b.folder)).toEqual([]);
    await c.sync();
    expect(world.server.rows().map((r) => r.content)).toEqual(["rescued"]);
  });

  it("a push based on a stale pull is refused and becomes a conflict; Keep mine then goes through", async () => {
    const a = world.device("a");
    const b = world.device("b");
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Shared", content: "v1" });
    await a.sync();
    await b.sync();
    const stale = world.server.rows();
    await b.engine.vaultSaveEdit(SIM_USER, { ...(await b.vault.get(SIM_USER, note.id))!, content: "from b" });
    await b.sync();
    await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, note.id))!, content: "from a" });
    // Both devices pushing at once: a's pull still shows v1 when it pushes.
    await a.engine.runSyncCycle(SIM_USER, async () => stale, a.client);
    const record = (await a.vault.get(SIM_USER, note.id))!;
    expect(record).toMatchObject({ content: "from a", dirty: true });
    expect(record.conflictServer?.content).toBe("from b");
    expect(world.server.rows()[0].content).toBe("from b");
    expect(a.engine.getSyncSnapshot()).toMatchObject({ status: "conflict", conflictCount: 1 });

    await a.resolveConflict(SIM_USER, note.id, "mine", a.client);
    expect(world.server.rows()[0].content).toBe("from a");
    await b.sync();
    expect(await b.vault.get(SIM_USER, note.id)).toMatchObject({ content: "from a", dirty: false });
  });

  it("an outbox replay refused after another device's edit is dropped; the note becomes a conflict, nothing is lost", async () => {
    vi.stubGlobal("window", new EventTarget());
    vi.stubGlobal("document", Object.assign(new EventTarget(), { visibilityState: "visible" }));
    vi.stubGlobal("localStorage", memoryStorage());
    try {
      const a = world.device("a", `outbox-refused-${Date.now()}`);
      const b = world.device("b");
      const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Shared", content: "v1" });
      await a.sync();
      await b.sync();
      // Offline on a: the save is queued with its base.
      a.online = false;
      const saved = await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, note.id))!, content: "offline" });
      const sent = { title: saved.title, content: saved.content, category: saved.category };
      await a.engine.storeWriteAnswer(SIM_USER, sent, await a.client.update(note.id, { ...sent, baseUpdatedAt: saved.baseUpdatedAt }));
      expect(a.outbox!.size()).toBe(1);
      await b.engine.vaultSaveEdit(SIM_USER, { ...(await b.vault.get(SIM_USER, note.id))!, content: "from b" });
      await b.sync();

      a.online = true;
      const syncAsked = vi.fn();
      window.addEventListener("force-sync", syncAsked);
      await a.outbox!.flush();
      expect(a.outbox!.size()).toBe(0);
      expect(syncAsked).toHaveBeenCalledTimes(1);
      expect(world.server.rows()[0].content).toBe("from b");
      await a.sync();
      const record = (await a.vault.get(SIM_USER, note.id))!;
      expect(record).toMatchObject({ content: "offline", dirty: true });
      expect(record.conflictServer?.content).toBe("from b");

      await a.resolveConflict(SIM_USER, note.id, "mine", a.client);
      expect(world.server.rows()[0].content).toBe("offline");
    } finally {
      vi.unstubAllGlobals();
    }
  });

  describe("a note's file removed in the notes folder", () => {
    async function syncedNote(a: ReturnType<SimWorld["device"]>) {
      const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Budget", content: "figures" });
      await a.sync();
      expect(mdFiles(a.folder)).toEqual(["Budget.md"]);
      return note;
    }

    it.each([
      ["online", true],
      ["out of reach of the service", false],
    ])("moves the unchanged note to the trash and says so (%s)", async (_how, online) => {
      const a = world.device("a");
      const note = await syncedNote(a);
      const told: FolderRemovals[] = [];
      a.engine.subscribeFolderRemovals((r) => told.push(r));
      rmSync(join(a.folder, "Budget.md"));
      a.online = online;
      await a.sync();
      expect(await a.vault.get(SIM_USER, note.id)).toMatchObject({ trashed: true, content: "figures" });
      expect(told.map((r) => [r.trashed.map((n) => n.id), r.rewritten.length])).toEqual([[[note.id], 0]]);
      expect(mdFiles(a.folder)).toEqual([]);
      a.online = true;
      await a.sync();
      expect(world.server.rows()[0]).toMatchObject({ id: note.id, trashed: true, content: "figures" });
      expect(told).toHaveLength(1);
    });

    it("writes the file again when the note changed here since, and says so", async () => {
      const a = world.device("a");
      const note = await syncedNote(a);
      const told: FolderRemovals[] = [];
      a.engine.subscribeFolderRemovals((r) => told.push(r));
      // The file is removed before the mirror wrote the new text.
      const record = (await a.vault.get(SIM_USER, note.id))!;
      await a.vault.put(SIM_USER, { ...record, content: "figures, revised", dirty: true });
      rmSync(join(a.folder, "Budget.md"));
      await a.sync();
      expect(await a.vault.get(SIM_USER, note.id)).toMatchObject({ trashed: false, content: "figures, revised" });
      expect(told.map((r) => [r.trashed.length, r.rewritten.map((n) => n.id)])).toEqual([[0, [note.id]]]);
      expect(readFileSync(join(a.folder, "Budget.md"), "utf8")).toBe("figures, revised");
    });

    it("trashes nothing when the whole folder, index and all, is gone", async () => {
      const a = world.device("a");
      const note = await syncedNote(a);
      rmSync(a.folder, { recursive: true });
      await a.sync();
      expect(await a.vault.get(SIM_USER, note.id)).toMatchObject({ trashed: false });
      expect(mdFiles(a.folder)).toEqual(["Budget.md"]);
    });
  });

  it("a failed pull while online reports offline with the message and still mirrors the folder", async () => {
    const a = world.device("a");
    await a.engine.vaultCreateNote(SIM_USER, { title: "Kept", content: "local" });
    const working = await a.engine.runSyncCycle(SIM_USER, () => Promise.reject(new Error("Request failed (502)")), a.client);
    expect(working).toHaveLength(1);
    expect(a.engine.getSyncSnapshot()).toMatchObject({ status: "offline", message: "Request failed (502)", pendingCount: 1 });
    expect(mdFiles(a.folder)).toEqual(["Kept.md"]);
  });
});
