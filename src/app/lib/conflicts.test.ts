import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { conflictDateLabel, type ConflictChoice } from "./conflicts";
import { createSimWorld, SIM_USER, type SimWorld } from "./testing/simWorld";
import type { SimDevice } from "./testing/syncDevice";

let world: SimWorld;
let a: SimDevice;
let b: SimDevice;
let id: string;

/** A note edited on both devices: a holds "from a" with the cloud's "from b" attached. */
async function conflicted(cloudTitle = "Meeting"): Promise<void> {
  const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Meeting", content: "v1" });
  id = note.id;
  await a.sync();
  await b.sync();
  await b.engine.vaultSaveEdit(SIM_USER, { ...(await b.vault.get(SIM_USER, id))!, title: cloudTitle, content: "from b" });
  await b.sync();
  await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, id))!, content: "from a" });
  await a.sync();
  expect((await a.vault.get(SIM_USER, id))!.conflictServer).not.toBeNull();
}

/** The markdown files in a device's notes folder, by name, with their text. */
const files = (d: SimDevice) =>
  Object.fromEntries(
    readdirSync(d.folder)
      .filter((n) => n.endsWith(".md"))
      .map((n) => [n, readFileSync(join(d.folder, n), "utf8")]),
  );

beforeEach(() => {
  world = createSimWorld(Date.parse("2026-03-03T09:00:00.000Z"));
  a = world.device("a");
  b = world.device("b");
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(async () => {
  await world.dispose();
  vi.restoreAllMocks();
});

describe("resolveConflict", () => {
  it.each<[ConflictChoice, string]>([
    ["mine", "from a"],
    ["theirs", "from b"],
  ])("%s leaves %j everywhere and no conflict after the next pull", async (choice, text) => {
    await conflicted();
    const result = await a.resolveConflict(SIM_USER, id, choice, a.client);
    expect(result).toMatchObject({ primary: { content: text, conflictServer: null }, kind: "device" });
    expect(a.engine.getSyncSnapshot()).toMatchObject({ status: "synced", conflictCount: 0 });
    await a.sync();
    await b.sync();
    for (const d of [a, b]) expect(await d.vault.get(SIM_USER, id)).toMatchObject({ content: text, dirty: false, conflictServer: null });
    expect(world.server.rows()[0].content).toBe(text);
  });

  it("both keeps the local text and saves the cloud copy as a new note titled with the date", async () => {
    await conflicted("  ");
    const result = await a.resolveConflict(SIM_USER, id, "both", a.client, { locale: "en-GB" });
    expect(result?.primary).toMatchObject({ id, content: "from a", conflictServer: null });
    expect(result?.extra).toMatchObject({ title: "Untitled (conflict 3 Mar)", content: "from b" });
    expect(world.server.rows().map((r) => r.content).sort()).toEqual(["from a", "from b"]);
  });

  it("returns a note without a conflict copy unchanged and pushes nothing", async () => {
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Calm", content: "x" });
    await a.sync();
    const before = { ...world.server.requests };
    const result = await a.resolveConflict(SIM_USER, note.id, "mine", a.client);
    expect(result?.primary).toEqual(await a.vault.get(SIM_USER, note.id));
    expect(world.server.requests).toEqual(before);
    expect(await a.resolveConflict(SIM_USER, "note-0-nothin", "mine", a.client)).toBeNull();
  });
});

describe("a mirror file edited elsewhere while a pull brought newer text", () => {
  /** a mirrored "v1"; b saved "from b"; another editor on a then saved "outside" over the old text. */
  async function editedOnBothSides(): Promise<void> {
    const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Essay", content: "v1" });
    id = note.id;
    await a.sync();
    await b.sync();
    await b.engine.vaultSaveEdit(SIM_USER, { ...(await b.vault.get(SIM_USER, id))!, content: "from b" });
    await b.sync();
    world.clock.advance(10_000);
    await a.writeExternally("Essay.md", "outside");
    world.clock.advance(10_000);
    await a.sync();
    await a.mirror.whenIdle();
  }

  it("becomes a conflict: the vault keeps the pulled text, the file keeps its own, nothing is pushed", async () => {
    await editedOnBothSides();
    expect(await a.vault.get(SIM_USER, id)).toMatchObject({ content: "from b", dirty: false });
    expect((await a.vault.get(SIM_USER, id))!.conflictServer).toMatchObject({ content: "outside" });
    expect(a.engine.getSyncSnapshot()).toMatchObject({ status: "conflict", conflictCount: 1 });
    expect(world.server.rows()[0].content).toBe("from b");
    expect(files(a)).toEqual({ "Essay.md": "outside" });
    // A second cycle, and a save made meanwhile, change nothing of that.
    await a.engine.vaultSaveEdit(SIM_USER, { ...(await a.vault.get(SIM_USER, id))!, content: "from b, typed on" });
    await a.sync();
    await a.mirror.whenIdle();
    expect((await a.vault.get(SIM_USER, id))!.conflictServer).toMatchObject({ content: "outside" });
    expect(files(a)).toEqual({ "Essay.md": "outside" });
    expect(world.server.rows()[0].content).toBe("from b");
  });

  it.each<[ConflictChoice, Record<string, string>]>([
    ["mine", { "Essay.md": "from b" }],
    ["theirs", { "Essay.md": "outside" }],
    ["both", { "Essay.md": "from b", "Essay (conflict 3 Mar).md": "outside" }],
  ])("%s decides what the folder and the service hold", async (choice, folder) => {
    await editedOnBothSides();
    const result = await a.resolveConflict(SIM_USER, id, choice, a.client, { locale: "en-GB" });
    expect(result?.kind).toBe("editor");
    await a.sync();
    await b.sync();
    await a.mirror.whenIdle();
    expect(files(a)).toEqual(folder);
    expect(world.server.rows().map((r) => r.content).sort()).toEqual(Object.values(folder).sort());
    for (const r of await a.vault.list(SIM_USER)) expect(r).toMatchObject({ dirty: false, conflictServer: null });
    expect(a.engine.getSyncSnapshot()).toMatchObject({ status: "synced", conflictCount: 0 });
  });

  it.each<[ConflictChoice, "saved again" | "deleted", Record<string, string>]>([
    ["theirs", "saved again", { "Essay.md": "outside, again" }],
    ["both", "saved again", { "Essay.md": "from b", "Essay (conflict 3 Mar).md": "outside, again" }],
    ["theirs", "deleted", { "Essay.md": "outside" }],
  ])("%s takes the file's text as it is at the decision (file %s after the check)", async (choice, after, folder) => {
    await editedOnBothSides();
    world.clock.advance(10_000);
    if (after === "saved again") await a.writeExternally("Essay.md", "outside, again");
    else rmSync(join(a.folder, "Essay.md"));
    await a.resolveConflict(SIM_USER, id, choice, a.client, { locale: "en-GB" });
    await a.sync();
    await a.mirror.whenIdle();
    expect(files(a)).toEqual(folder);
    expect(world.server.rows().map((r) => r.content).sort()).toEqual(Object.values(folder).sort());
  });

  it("mine replaces only the text the user saw: a later save in the other editor becomes the next copy", async () => {
    await editedOnBothSides();
    world.clock.advance(10_000);
    await a.writeExternally("Essay.md", "outside, again");
    await a.resolveConflict(SIM_USER, id, "mine", a.client);
    await a.mirror.whenIdle();
    expect(files(a)).toEqual({ "Essay.md": "outside, again" });
    await a.sync();
    expect(await a.vault.get(SIM_USER, id)).toMatchObject({ content: "from b", conflictServer: { content: "outside, again" } });
  });
});

describe("another editor's save taken in while the note stayed open in the app", () => {
  const decisions: [ConflictChoice, Record<string, string>][] = [
    ["mine", { "Essay.md": "typed in the app" }],
    ["theirs", { "Essay.md": "saved in another editor" }],
    ["both", { "Essay.md": "typed in the app", "Essay (conflict 3 Mar).md": "saved in another editor" }],
  ];
  it.each(decisions.flatMap(([choice, folder]) => [true, false].map((sent) => [choice, folder, sent] as const)))(
    "is not written over by the app's next save; %s decides (taken-in text sent: %s)",
    async (choice, folder, sent) => {
      const note = await a.engine.vaultCreateNote(SIM_USER, { title: "Essay", content: "v1" });
      await a.sync();
      await a.mirror.whenIdle();
      world.clock.advance(10_000);
      await a.writeExternally("Essay.md", "saved in another editor");
      world.clock.advance(10_000);
      // Unsent: the connection drops after the pull, before the taken-in text goes out.
      if (!sent) {
        a.duringPull = async () => {
          a.online = false;
        };
      }
      await a.sync();
      expect(await a.vault.get(SIM_USER, note.id)).toMatchObject({ content: "saved in another editor", dirty: !sent });
      // The page still shows the text it opened with, and saves what was typed over it.
      const shown = (await a.vault.get(SIM_USER, note.id))!;
      await a.engine.vaultSaveEdit(SIM_USER, { ...shown, content: "typed in the app", editedFrom: "v1" });
      await a.mirror.whenIdle();
      expect((await a.vault.get(SIM_USER, note.id))!.conflictServer).toMatchObject({
        content: "saved in another editor",
        fromFile: "Essay.md",
      });
      expect(files(a)).toEqual({ "Essay.md": "saved in another editor" });
      a.online = true;
      await a.resolveConflict(SIM_USER, note.id, choice, a.client, { locale: "en-GB" });
      await a.sync();
      await a.mirror.whenIdle();
      expect(files(a)).toEqual(folder);
      expect(world.server.rows().map((r) => r.content).sort()).toEqual(Object.values(folder).sort());
    },
  );
});

it("labels the date as day and short month in the locale; a locale that is no language tag gets the default", () => {
  const date = new Date("2026-03-03T12:00:00Z");
  expect(conflictDateLabel(date, "en-GB")).toBe("3 Mar");
  expect(conflictDateLabel(date, "c")).toBe(conflictDateLabel(date));
});
