import { existsSync, readdirSync, rmSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useStore, type StoreNote } from "../store";
import { createNoteActions, installNewNoteShortcut, parseMarkdownFile, type NoteActionsInputs } from "./noteActions";
import type { ApiNote } from "./note";
import type { NotesApi } from "./notesApi";
import { createSimWorld, SIM_USER, type SimWorld } from "./testing/simWorld";
import type { SimDevice } from "./testing/syncDevice";
import { vaultToUiNote } from "./vaultRecords";

let world: SimWorld;
let device: SimDevice;
let calls: string[];
let inputs: NoteActionsInputs;
let toasts: string[];
let errors: string[];
let holdCreates: (() => void)[];

/** The device's client, with every request logged and creates held until released. */
function recordingApi(client: NotesApi, hold: boolean): NotesApi {
  return {
    list: () => client.list(),
    async create(data) {
      calls.push(`create ${data.title}`);
      if (hold) await new Promise<void>((r) => holdCreates.push(r));
      return client.create(data);
    },
    async update(id, patch) {
      calls.push(`update ${JSON.stringify(patch)}`);
      return client.update(id, patch);
    },
    async remove(id) {
      calls.push(`remove ${id}`);
      return client.remove(id);
    },
  };
}

function actions(over: Partial<NoteActionsInputs> = {}, hold = false) {
  inputs = {
    api: recordingApi(device.client, hold),
    navigate: vi.fn(),
    currentSlug: null,
    activeNote: null,
    fromTrash: false,
    author: "Ada",
    vaultUserId: SIM_USER,
    livePath: () => "/home",
    ...over,
  };
  return createNoteActions(() => inputs, {
    engine: device.engine,
    resolveConflict: device.resolveConflict,
    folder: device.localFiles,
    mirror: device.mirror,
    store: useStore,
    notify: {
      success: (m: unknown) => toasts.push(String(m)),
      error: (m: unknown) => errors.push(String(m)),
      info: (m: unknown) => toasts.push(String(m)),
      message: (m: unknown, o?: { action?: { onClick: () => void } }) => {
        toasts.push(String(m));
        lastAction = o?.action?.onClick ?? null;
      },
    } as never,
    reportError: (message) => errors.push(message),
  });
}
let lastAction: (() => void) | null;

beforeEach(() => {
  world = createSimWorld();
  device = world.device("mac");
  calls = [];
  toasts = [];
  errors = [];
  holdCreates = [];
  lastAction = null;
  useStore.setState({ notes: [], trash: [], listCategory: null });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(async () => {
  await world.dispose();
  vi.restoreAllMocks();
});

const settle = () => new Promise((r) => setTimeout(r, 30));

describe("new notes", () => {
  it("a new note left blank disappears without a request; New from Home is uncategorized", async () => {
    useStore.setState({ listCategory: "Home" });
    const a = actions();
    a.handleNew();
    const made = useStore.getState().notes[0];
    expect(made).toMatchObject({ title: "", content: "", category: "uncategorized", author: "Ada" });
    expect(inputs.navigate).toHaveBeenCalledWith(expect.stringMatching(/^\/note\/untitled-/));
    a.sweepUnpersisted();
    expect(useStore.getState().notes).toEqual([]);
    expect(calls).toEqual([]);
    expect(await device.vault.list(SIM_USER)).toEqual([]);
  });

  it("a late save revives a dropped note and creates it; saves during the create follow it as updates", async () => {
    const a = actions({}, true);
    a.handleNew("Drafts");
    const made = useStore.getState().notes[0];
    a.sweepUnpersisted();
    const first = a.handleSave({ ...made, title: "Late", content: "typed just before leaving" });
    await settle();
    const second = a.handleSave({ ...made, title: "Late", content: "and more" });
    await settle();
    expect(calls).toEqual(["create Late"]);
    holdCreates.forEach((release) => release());
    await Promise.all([first, second]);
    // Sent once the create's answer is in, based on the stamp it produced.
    expect(calls).toEqual([
      "create Late",
      expect.stringMatching(/^update \{"title":"Late","content":"and more","category":"Drafts","baseUpdatedAt":"2026-[^"]+"\}$/),
    ]);
    expect(world.server.rows()[0]).toMatchObject({ content: "and more", category: "Drafts" });
    expect(useStore.getState().notes.map((n) => n.content)).toEqual(["and more"]);
  });

  it("Cmd+N and Ctrl+N make a new note", () => {
    const target = new EventTarget();
    const onNew = vi.fn();
    const off = installNewNoteShortcut(target as never, onNew);
    for (const init of [{ key: "n", metaKey: true }, { key: "N", ctrlKey: true }, { key: "n" }]) {
      const e = Object.assign(new Event("keydown", { cancelable: true }), init);
      target.dispatchEvent(e);
    }
    off();
    expect(onNew).toHaveBeenCalledTimes(2);
  });
});

describe("saving", () => {
  it("ignores a save of a trash preview", async () => {
    const a = actions({ fromTrash: true });
    const note = { id: "note-1-abcdef", title: "x", content: "y", category: "c", author: "A", createdAt: "", updatedAt: "" };
    useStore.setState({ notes: [note] });
    await a.handleSave({ ...note, content: "changed" });
    expect(useStore.getState().notes[0].content).toBe("y");
    expect(calls).toEqual([]);
  });

  it("does not push a note whose conflict waits for a decision", async () => {
    const other = world.device("other");
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Shared", content: "v1" });
    await device.sync();
    await other.sync();
    await other.engine.vaultSaveEdit(SIM_USER, { ...(await other.vault.get(SIM_USER, made.id))!, content: "theirs" });
    await other.sync();
    await device.engine.vaultSaveEdit(SIM_USER, { ...(await device.vault.get(SIM_USER, made.id))!, content: "mine" });
    await device.sync();
    const a = actions();
    await a.handleSave({ ...made, content: "mine, typed on" });
    expect(calls).toEqual([]);
    expect(world.server.rows()[0].content).toBe("theirs");
    await a.handleResolveConflict("both", { ...made, content: "mine, final" });
    expect(toasts).toContain("Kept both — cloud version saved as a new note");
    expect(world.server.rows().map((r) => r.content).sort()).toEqual(["mine, final", "theirs"]);
    expect(inputs.navigate).toHaveBeenLastCalledWith(expect.stringMatching(/^\/note\/shared-conflict-/));
  });
});

describe("a conflict with another editor's save in the notes folder", () => {
  it.each([
    { choice: "theirs" as const, toast: "Kept the file's version" },
    { choice: "both" as const, toast: "Kept both — file's version saved as a new note" },
  ])("$choice names the file's version, not the cloud's", async ({ choice, toast }) => {
    const other = world.device("other");
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Essay", content: "v1" });
    await device.sync();
    await other.sync();
    await other.engine.vaultSaveEdit(SIM_USER, { ...(await other.vault.get(SIM_USER, made.id))!, content: "from the other device" });
    await other.sync();
    world.clock.advance(10_000);
    await device.writeExternally("Essay.md", "outside");
    world.clock.advance(10_000);
    await device.sync();
    await device.mirror.whenIdle();
    const record = (await device.vault.get(SIM_USER, made.id))!;
    expect(record.conflictServer).toMatchObject({ content: "outside", fromFile: "Essay.md" });

    await actions().handleResolveConflict(choice, vaultToUiNote(record));
    expect(toasts).toContain(toast);
    expect(toasts.join(" ")).not.toMatch(/cloud/);
  });
});

describe("a save the service refuses", () => {
  it("turns into a conflict on screen, and Keep mine then reaches the service", async () => {
    const other = world.device("other");
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Shared", content: "v1" });
    await device.sync();
    await other.sync();
    await other.engine.vaultSaveEdit(SIM_USER, { ...(await other.vault.get(SIM_USER, made.id))!, content: "theirs" });
    await other.sync();
    // This device has not pulled since: its live save is based on v1.
    const shown: StoreNote = { ...made, content: "mine" };
    useStore.setState({ notes: [shown] });
    const a = actions();
    await a.handleSave(shown);

    expect(world.server.rows()[0].content).toBe("theirs");
    expect(errors).toEqual([]);
    const record = (await device.vault.get(SIM_USER, made.id))!;
    expect(record).toMatchObject({ content: "mine", dirty: true });
    expect(record.conflictServer?.content).toBe("theirs");
    expect(useStore.getState().notes[0]).toMatchObject({ content: "mine", conflictServer: { content: "theirs" } });
    expect(device.engine.getSyncSnapshot()).toMatchObject({ status: "conflict", conflictCount: 1 });

    await a.handleResolveConflict("mine", { ...shown, content: "mine, final" });
    expect(toasts).toContain("Kept your version");
    expect(world.server.rows()[0].content).toBe("mine, final");
    await device.sync();
    expect(await device.vault.get(SIM_USER, made.id)).toMatchObject({ dirty: false, conflictServer: null });
  });
});

describe("dropped files", () => {
  const file = (name: string, text: string, type = "") => ({ name, type, text: async () => text });

  it.each([
    ["notes.markdown", "plain text", { title: "notes", content: "plain text" }],
    ["dir/Plan.md", "\uFEFF\r\n# Plan\r\n\r\nStep one", { title: "Plan", content: "Step one" }],
    ["x.md", "## Not a title\nbody", { title: "x", content: "## Not a title\nbody" }],
    [".md", "", { title: "Imported note", content: "" }],
  ])("%s", (name, text, expected) => {
    expect(parseMarkdownFile(name, text)).toEqual(expected);
  });

  it("imports Markdown files, skips others and opens a single import", async () => {
    const a = actions();
    await a.importMarkdownFiles([file("a.md", "# A\nalpha"), file("b.txt", "beta"), file("c.png", "png", "image/png")]);
    await settle();
    expect(toasts).toEqual(["Imported 2 notes · skipped 1 non-Markdown"]);
    expect(useStore.getState().notes.map((n) => [n.title, n.category])).toEqual([["b", "imported"], ["A", "imported"]]);
    expect(world.server.rows()).toHaveLength(2);
    expect(inputs.navigate).not.toHaveBeenCalled();
    await a.importMarkdownFiles([file("one.md", "x")]);
    expect(inputs.navigate).toHaveBeenCalledWith(expect.stringMatching(/^\/note\/one-/));
    await a.importMarkdownFiles([file("c.png", "png")]);
    expect(errors).toEqual(["Only Markdown (.md) files can be imported"]);
  });
});

describe("trash", () => {
  it("trash then Undo restores the note after the trash request", async () => {
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Bin", content: "text" });
    await device.sync();
    const note: StoreNote = { ...(made as ApiNote) };
    useStore.setState({ notes: [note] });
    const a = actions();
    a.handleTrash(note);
    expect(useStore.getState().trash.map((n) => n.id)).toEqual([made.id]);
    expect(toasts).toEqual(["Note moved to trash"]);
    lastAction!();
    await settle();
    await settle();
    expect(calls).toEqual(['update {"trashed":true}', 'update {"trashed":false}']);
    expect(useStore.getState().notes.map((n) => n.id)).toEqual([made.id]);
    expect(world.server.rows()[0].trashed).toBe(false);
  });

  it("counts nothing left to send once the service took the trash and the undo", async () => {
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Bin", content: "text" });
    await device.sync();
    const note: StoreNote = { ...(made as ApiNote) };
    useStore.setState({ notes: [note] });
    actions().handleTrash(note);
    await vi.waitFor(async () => {
      expect(await device.vault.get(SIM_USER, made.id)).toMatchObject({ trashed: true, dirty: false });
      expect(device.engine.getSyncSnapshot()).toMatchObject({ status: "synced", pendingCount: 0 });
    });
    lastAction!();
    await vi.waitFor(async () => {
      expect(await device.vault.get(SIM_USER, made.id)).toMatchObject({ trashed: false, dirty: false });
      expect(device.engine.getSyncSnapshot().pendingCount).toBe(0);
    });
    expect(world.server.rows()[0].trashed).toBe(false);
  });

  it("a note whose file was deleted in the notes folder goes to the trash with a notice, and Undo brings it and its file back", async () => {
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Budget [v2]", content: "figures" });
    await device.sync();
    const stop = actions().watchFolderRemovals();
    rmSync(`${device.folder}/Budget [v2].md`);
    await device.sync();
    stop();
    expect(toasts).toEqual(["“Budget [v2]” moved to trash"]);
    expect(world.server.rows()[0]).toMatchObject({ trashed: true, content: "figures" });
    lastAction!();
    await vi.waitFor(async () => {
      expect(await device.vault.get(SIM_USER, made.id)).toMatchObject({ trashed: false, dirty: false });
      expect(existsSync(`${device.folder}/Budget [v2].md`)).toBe(true);
    });
    expect(world.server.rows()[0].trashed).toBe(false);
  });

  it("deleting a trashed note for ever removes its file, its record and its row", async () => {
    const made = await device.engine.vaultCreateNote(SIM_USER, { title: "Gone", content: "text" });
    await device.sync();
    expect(readdirSync(device.folder)).toContain("Gone.md");
    useStore.setState({ trash: [{ ...(made as ApiNote), deletedAt: "x" }] });
    await actions().handleEmptyTrash();
    await device.mirror.whenIdle();
    expect(existsSync(`${device.folder}/Gone.md`)).toBe(false);
    expect(await device.vault.get(SIM_USER, made.id)).toBeNull();
    expect(world.server.rows()).toEqual([]);
    expect(useStore.getState().trash).toEqual([]);
  });
});
