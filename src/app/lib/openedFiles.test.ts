import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normaliseOpenedPath } from "./openedFiles";
import { createSimWorld, SIM_USER, type SimWorld } from "./testing/simWorld";
import type { SimDevice } from "./testing/syncDevice";

let world: SimWorld;
let device: SimDevice;
let outside: string;

beforeEach(async () => {
  world = createSimWorld();
  device = world.device("mac");
  await device.localFiles.ensureNotesFolder();
  outside = join(world.root, "mac", "home", "Documents");
  mkdirSync(outside, { recursive: true });
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(async () => {
  await world.dispose();
  vi.restoreAllMocks();
});

const inFolder = (name: string, text: string) => writeFileSync(join(device.folder, name), text);
const mdNames = () => readdirSync(device.folder).filter((n) => !n.startsWith(".")).sort();

describe("opening markdown files", () => {
  it("imports a file once and refreshes the same note when opened again", async () => {
    const path = join(outside, "My plan.md");
    writeFileSync(path, "\n\n# The Plan\n\nStep one.\r\nStep two.");
    const first = await device.intake.importOpenedMarkdownFile(SIM_USER, `file://${path.replace(/ /g, "%20")}`);
    expect(first).toMatchObject({ title: "The Plan", content: "Step one.\nStep two.", category: "imported", dirty: true });
    writeFileSync(path, "Rewritten without a heading");
    const again = await device.intake.importOpenedMarkdownFile(SIM_USER, path, "Ada");
    expect(again?.id).toBe(first?.id);
    expect(again).toMatchObject({ title: "My plan", content: "Rewritten without a heading" });
    expect(await device.vault.list(SIM_USER)).toHaveLength(1);
  });

  it("refuses other extensions and unreadable files", async () => {
    writeFileSync(join(outside, "photo.png"), "png");
    expect(await device.intake.importOpenedMarkdownFile(SIM_USER, join(outside, "photo.png"))).toBeNull();
    expect(await device.intake.importOpenedMarkdownFile(SIM_USER, join(outside, "missing.md"))).toBeNull();
    expect(await device.intake.importOpenedMarkdownFile(SIM_USER, "  ")).toBeNull();
  });

  it("refreshes the note a notes-folder file belongs to, and takes a user's file over in place", async () => {
    const note = await device.engine.vaultCreateNote(SIM_USER, { title: "Mirrored", content: "v1" });
    await device.sync();
    inFolder("Mirrored.md", "v2 from elsewhere");
    const refreshed = await device.intake.importOpenedMarkdownFile(SIM_USER, join(device.folder, "Mirrored.md"));
    expect(refreshed).toMatchObject({ id: note.id, content: "v2 from elsewhere", dirty: true });

    inFolder("Loose.md", "# Loose end\nbody");
    const adopted = await device.intake.importOpenedMarkdownFile(SIM_USER, join(device.folder, "Loose.md"));
    await device.sync();
    expect(adopted).toMatchObject({ title: "Loose end", content: "body" });
    expect(mdNames()).toEqual(["Loose end.md", "Mirrored.md"]);
  });

  it("normalises paths and file URLs", () => {
    expect(normaliseOpenedPath(" file:///a/b%20c.md ")).toBe("/a/b c.md");
    expect(normaliseOpenedPath("/a/b%20c.md")).toBe("/a/b c.md");
    expect(normaliseOpenedPath("/a/100%.md")).toBe("/a/100%.md");
  });
});

describe("promoting the notes folder's own files", () => {
  it("adopts hand-made files in place and links a copy of a live note to that note", async () => {
    const live = await device.engine.vaultCreateNote(SIM_USER, { title: "Live", content: "same text" });
    await device.sync();
    await device.mirror.mirrorVaultToFolder([]); // the index entry is lost
    inFolder("Live copy.md", "same text");
    inFolder("Hand made.md", "written in another editor");
    inFolder("Blank.md", "  \n");
    const adopted = await device.intake.promoteLocalNotesToVault(SIM_USER);
    expect(adopted.sort()).toEqual([`local:${join(device.folder, "Hand made.md")}`, `local:${join(device.folder, "Live copy.md")}`]);
    const records = await device.vault.list(SIM_USER);
    expect(records.map((r) => r.title).sort()).toEqual(["Hand made", "Live"]);
    expect(records.find((r) => r.title === "Hand made")).toMatchObject({ dirty: true, baseUpdatedAt: null });
    const index = await device.mirror.readMirrorIndex();
    expect(index[live.id]).toBe("Live copy.md");
    await device.sync();
    expect(mdNames()).toEqual(["Blank.md", "Hand made.md", "Live.md"]);
    expect(readFileSync(join(device.folder, "Live.md"), "utf8")).toBe("same text");
  });

  it("refuses more than 50 files", async () => {
    for (let i = 0; i < 51; i++) inFolder(`File ${i}.md`, `text ${i}`);
    expect(await device.intake.promoteLocalNotesToVault(SIM_USER)).toEqual([]);
    expect(console.log).toHaveBeenCalledWith(
      "promoteLocalNotesToVault: 51 local files — refusing to auto-promote (possible duplication).",
    );
    expect(await device.vault.list(SIM_USER)).toEqual([]);
  });

  it("adopts each file once when two promotions start together", async () => {
    inFolder("One.md", "one");
    inFolder("Two.md", "two");
    const [a, b] = await Promise.all([
      device.intake.promoteLocalNotesToVault(SIM_USER),
      device.intake.promoteLocalNotesToVault(SIM_USER),
    ]);
    expect(a).toBe(b);
    expect(await device.vault.list(SIM_USER)).toHaveLength(2);
  });
});
