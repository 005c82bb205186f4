import { beforeEach, describe, expect, it, vi } from "vitest";
import { useStore } from "../store";
import type { ApiNote } from "./note";
import { createNotesApi } from "./notesApi";
import { createSyncEngine, type VaultStore } from "./notesSync";
import { createStampRegistry } from "./ownWrites";
import { createMemoryNotesServer, type MemoryNotesServer } from "./testing/memoryNotesServer";
import { memoryStorage } from "./testing/memoryStorage";
import type { UnsavedEdit } from "../components/NoteEditor/unsavedEdits";
import type { VaultNote } from "./vaultRecords";
import { WELCOME_BODY } from "./welcomeNote";
import { createWorkspaceLoader, type WorkspaceServices } from "./workspaceLoad";

function memoryVault(): VaultStore & { scopes: Map<string, Map<string, VaultNote>> } {
  const scopes = new Map<string, Map<string, VaultNote>>();
  const of = (scope: string) => scopes.get(scope) ?? scopes.set(scope, new Map()).get(scope)!;
  return {
    scopes,
    list: async (scope) => [...of(scope).values()].sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : -1)),
    get: async (scope, id) => of(scope).get(id) ?? null,
    put: async (scope, note) => void of(scope).set(note.id, note),
    putMany: async (scope, notes) => notes.forEach((n) => of(scope).set(n.id, n)),
    delete: async (scope, id) => void of(scope).delete(id),
  };
}

/** One device: its vault, engine, storage and loader, on a shared notes server. */
function device(server: MemoryNotesServer, overrides: Partial<WorkspaceServices> = {}, fetchImpl?: typeof fetch) {
  const vault = memoryVault();
  const stamps = createStampRegistry();
  const engine = createSyncEngine({
    vault,
    mirror: {
      mirrorVaultToFolder: async () => {},
      mirrorNoteToFolder: async () => {},
      applyFolderEditsToVault: async (_scope, records) => records,
      readFolderCopy: async (_id, copy) => copy,
    },
    isOwnStamp: stamps.isOwnStamp,
    isOnline: () => true,
  });
  const storage = memoryStorage();
  const welcomed = new Set<string>();
  const cache = new Map<string, ApiNote[]>();
  const reported: string[] = [];
  const kept = new Map<string, UnsavedEdit>();
  const services: WorkspaceServices = {
    engine,
    cache: { read: (s) => cache.get(s) ?? null, write: (s, rows) => cache.set(s, [...rows]), clear: (s) => cache.delete(s) },
    decrypt: async (rows) => rows,
    promote: async () => [],
    claimDevice: async () => 0,
    store: useStore,
    welcome: { isWelcomed: (s) => welcomed.has(s), markWelcomed: (s) => welcomed.add(s) },
    reportError: (message) => reported.push(message),
    now: Date.now,
    desktop: false,
    keptEdits: { ids: () => [...kept.keys()], editFor: (note) => kept.get(note.id) ?? null, forget: (id) => void kept.delete(id) },
    ...overrides,
  };
  const api = createNotesApi(() => "token", { fetchImpl: fetchImpl ?? server.fetch, fallback: false, storage });
  const clients = { scope: "user_1", baseApi: api, api, dek: null };
  return { vault, engine, services, loader: createWorkspaceLoader(services), clients, reported, welcomed, cache, kept };
}

async function load(d: ReturnType<typeof device>, isCurrent = () => true) {
  const loading: boolean[] = [];
  await d.loader.firstLoad(d.clients, "Ada", isCurrent, (v) => loading.push(v));
  return loading;
}

beforeEach(() => {
  useStore.setState({ notes: [], trash: [] });
});

describe("first load", () => {
  it("seeds one welcome note on a new account, none after a reload or on a second device", async () => {
    const server = createMemoryNotesServer();
    const first = device(server);
    const loading = await load(first);
    expect(loading.at(-1)).toBe(false);
    expect(useStore.getState().notes.map((n) => n.title)).toEqual(["Welcome to Tindral 👋"]);
    expect(server.rows()).toHaveLength(1);
    expect(server.rows()[0]).toMatchObject({ content: WELCOME_BODY, category: "uncategorized", author: "Ada" });
    expect(server.rows()[0].id).toMatch(/^note-\d+-welcome$/);
    expect(WELCOME_BODY.split("\n")).toHaveLength(34);
    // The service holds it: nothing is left to send.
    expect(first.engine.getSyncSnapshot()).toMatchObject({ status: "synced", pendingCount: 0 });
    expect(await first.vault.get("user_1", server.rows()[0].id)).toMatchObject({ dirty: false });

    useStore.setState({ notes: [], trash: [] });
    await load(first);
    expect(useStore.getState().notes).toHaveLength(1);

    useStore.setState({ notes: [], trash: [] });
    const second = device(server);
    await load(second);
    expect(useStore.getState().notes.map((n) => n.id)).toEqual([server.rows()[0].id]);
    expect(server.rows()).toHaveLength(1);
    expect(second.welcomed.size).toBe(0);
  });

  it("paints the vault before the service answers", async () => {
    const server = createMemoryNotesServer();
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const slow: typeof fetch = async (input, init) => {
      await held;
      return server.fetch(input, init);
    };
    const d = device(server, {}, slow);
    const stamp = "2026-01-01T10:00:00.000Z";
    await d.vault.put("user_1", {
      id: "note-1-aaaaaa", title: "Kept", content: "body", category: "uncategorized", author: "Ada",
      createdAt: stamp, updatedAt: stamp, trashed: false, baseUpdatedAt: null, dirty: true, conflictServer: null,
    });
    const loading: boolean[] = [];
    const run = d.loader.firstLoad(d.clients, "Ada", () => true, (v) => loading.push(v));
    await vi.waitFor(() => expect(useStore.getState().notes.map((n) => n.title)).toEqual(["Kept"]));
    expect(loading).toEqual([false]);
    release();
    await run;
    expect(server.rows().map((r) => r.title)).toEqual(["Kept"]);
  });

  it("offline at start shows the local copy, reports once and seeds nothing", async () => {
    const server = createMemoryNotesServer();
    const down: typeof fetch = async () => {
      throw new TypeError("Failed to fetch");
    };
    const d = device(server, {}, down);
    const loading = await load(d);
    expect(loading.at(-1)).toBe(false);
    expect(d.reported).toEqual(["Couldn't refresh your notes"]);
    expect(useStore.getState().notes).toEqual([]);
    expect(d.welcomed.size).toBe(0);
  });

  it("paints a cached list into the store and the vault when the vault is empty", async () => {
    const server = createMemoryNotesServer();
    const d = device(server);
    await d.clients.api.create({ id: "note-1-active", title: "Active", content: "" });
    await d.clients.api.create({ id: "note-2-binned", title: "Binned", content: "", trashed: true });
    d.cache.set("user_1", server.rows());
    const seen: string[][] = [];
    const unsubscribe = useStore.subscribe((s) => seen.push(s.notes.map((n) => n.id)));
    await d.loader.firstLoad(d.clients, "Ada", () => true, () => {});
    unsubscribe();
    expect(seen[0]).toEqual(["note-1-active"]);
    expect(useStore.getState().trash.map((n) => n.id)).toEqual(["note-2-binned"]);
    expect((await d.vault.list("user_1")).map((r) => r.id).sort()).toEqual(["note-1-active", "note-2-binned"]);
  });

  it("saves the kept edits of this vault's notes through the page's save and keeps another account's", async () => {
    const server = createMemoryNotesServer();
    const d = device(server);
    await d.clients.api.create({ id: "note-1-harbor", title: "Harbour log", content: "Harbour log" });
    d.kept.set("note-1-harbor", { title: "", content: "Harbour log and tides", thumbnailUrl: null, editedFrom: "Harbour log" });
    const elsewhere = { title: "", content: "Not mine", thumbnailUrl: null, editedFrom: "" };
    d.kept.set("note-7-theirs", elsewhere);
    const save = vi.fn(async () => {});

    await d.loader.firstLoad(d.clients, "Ada", () => true, () => {}, save);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save).toHaveBeenCalledWith(
      expect.objectContaining({ id: "note-1-harbor", title: "Harbour log and tides", content: "Harbour log and tides", editedFrom: "Harbour log" }),
    );
    expect([...d.kept.entries()]).toEqual([["note-7-theirs", elsewhere]]);

    await d.loader.firstLoad(d.clients, "Ada", () => true, () => {}, save);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it("a superseded run leaves the store alone", async () => {
    const server = createMemoryNotesServer();
    const d = device(server);
    await load(d, () => false);
    expect(useStore.getState().notes).toEqual([]);
    expect(server.rows()).toEqual([]);
  });
});

describe("later triggers", () => {
  it("a repaint keeps a blank new note that is still being written", async () => {
    const server = createMemoryNotesServer();
    const d = device(server);
    await load(d);
    const stamp = new Date().toISOString();
    const draft = { id: "note-9-draftx", title: "", content: "", category: "uncategorized", author: "Ada", createdAt: stamp, updatedAt: stamp };
    useStore.getState().addNote(draft);
    await d.loader.syncAndPaint(d.clients);
    expect(useStore.getState().notes.map((n) => n.id)).toEqual(["note-9-draftx", server.rows()[0].id]);
  });

  it("runs one rescan at a time", async () => {
    const server = createMemoryNotesServer();
    const promote = vi.fn(async () => []);
    const d = device(server, { promote, desktop: true });
    await Promise.all([d.loader.rescan(d.clients), d.loader.rescan(d.clients), d.loader.rescan(d.clients)]);
    expect(promote).toHaveBeenCalledTimes(1);
    await d.loader.rescan({ ...d.clients, scope: "device" });
    expect(promote).toHaveBeenCalledTimes(1);
  });

  it("a pull that finds nothing new decrypts nothing and leaves the cache alone", async () => {
    const server = createMemoryNotesServer();
    const decrypted: string[] = [];
    const decrypt = async (rows: ApiNote[]) => {
      decrypted.push(...rows.map((r) => r.id));
      return rows.map((r) => ({ ...r, title: `plain ${r.title}` }));
    };
    const d = device(server, { decrypt });
    const writes = vi.fn();
    const cache = { read: () => null, write: writes, clear: () => {} };
    const loader = createWorkspaceLoader({ ...d.services, decrypt, cache });
    await d.clients.api.create({ id: "note-1-aaaaaa", title: "one", content: "x" });
    await d.clients.api.create({ id: "note-2-bbbbbb", title: "two", content: "y" });
    const pull = loader.pullFor({ ...d.clients, dek: {} as CryptoKey });

    expect((await pull()).map((r) => r.title).sort()).toEqual(["plain one", "plain two"]);
    expect((await pull()).map((r) => r.title).sort()).toEqual(["plain one", "plain two"]);
    expect(decrypted.sort()).toEqual(["note-1-aaaaaa", "note-2-bbbbbb"]);
    expect(writes).toHaveBeenCalledOnce();

    await d.clients.api.update("note-2-bbbbbb", { title: "two, edited" });
    expect((await pull()).map((r) => r.title).sort()).toEqual(["plain one", "plain two, edited"]);
    expect(decrypted).toHaveLength(3);
    expect(decrypted.at(-1)).toBe("note-2-bbbbbb");
    expect(writes).toHaveBeenCalledTimes(2);
  });

  it("reset deletes every backend note, empties the lists and resets the key", async () => {
    const server = createMemoryNotesServer();
    const d = device(server);
    await load(d);
    await d.clients.api.create({ id: "note-5-second", title: "x", content: "y" });
    const resetKey = vi.fn(async () => {});
    await d.loader.resetNotes(d.clients, resetKey);
    expect(server.rows()).toEqual([]);
    expect(useStore.getState().notes).toEqual([]);
    expect(d.cache.has("user_1")).toBe(false);
    expect(resetKey).toHaveBeenCalledOnce();
  });
});
