import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createLocalFiles, pathFromFileUrl, safeNotesFilename } from "./localFiles";
import { MIRROR_INDEX } from "./mirrorIndex";
import { createNodeFiles } from "./testing/nodeFiles";

describe("safeNotesFilename", () => {
  it.each([
    ["a/b: c?", "a-b- c-"],
    ["  Plan   for\tMay  ", "Plan for May"],
    ["... . ..", "Untitled"],
    ["", "Untitled"],
    ["Notes...", "Notes"],
    [".profile", "profile"],
    ['x<>|"*y', "x-y"],
    ["t".repeat(100), "t".repeat(80)],
  ])("%j → %j", (title, stem) => {
    expect(safeNotesFilename(title)).toBe(stem);
  });
});

describe("pathFromFileUrl", () => {
  it.each([
    ["file:///Users/ada/My%20Notes/plan.md", "/Users/ada/My Notes/plan.md"],
    ["https://example.com/a.md", null],
    ["not a url", null],
  ])("%s", (url, path) => {
    expect(pathFromFileUrl(url)).toBe(path);
  });
});

describe("local markdown files", () => {
  let root: string;
  let folder: string;
  let home: string;
  const make = () => {
    const files = createNodeFiles({ appDataDir: join(root, "data"), homeDir: home });
    return { files, local: createLocalFiles(() => files) };
  };
  const put = (name: string, text: string, dir = folder) => writeFileSync(join(dir, name), text);

  beforeEach(() => {
    root = mkdtempSync(join(tmpdir(), "tindral-local-"));
    folder = join(root, "data", "notes");
    home = join(root, "home");
    mkdirSync(folder, { recursive: true });
    mkdirSync(home);
  });
  afterEach(() => rmSync(root, { recursive: true, force: true }));

  it("lists only the user's own files", async () => {
    put("Plan.md", "the plan");
    put("Plan 2.md", "the plan"); // a numbered copy of Plan.md
    put("Idea.md", "idea");
    put("Idea 2.md", "a different idea");
    put("Blank.md", "x");
    put("Blank 3.md", "  \n");
    put("README.md", "about");
    put("readme.md", "mine");
    put(".hidden.md", "no");
    put("Mirrored.md", "from the app");
    put("Old.md", "---\ntdl-id: note-1-abcdef\n---\nold");
    put("photo.png", "png");
    put(MIRROR_INDEX, JSON.stringify({ "note-2-abcdef": "mirrored.md" }));
    const names = (await make().local.listLocalNotes()).map((n) => n.title).sort();
    expect(names).toEqual(["Blank", "Idea", "Idea 2", "Plan", "readme"]);
  });

  it("builds local-file notes with the file's times, and copies legacy notes once named", async () => {
    const legacy = join(home, "Tindral");
    mkdirSync(legacy);
    put("From before.markdown", "old text", legacy);
    put("Both.md", "legacy copy", legacy);
    put("Both.md", "managed copy");
    const notes = await make().local.listLocalNotes();
    const before = notes.find((n) => n.title === "From before")!;
    expect(before).toMatchObject({
      id: `local:${join(folder, "From before.markdown")}`,
      content: "old text",
      category: "uncategorized",
      author: "Local",
      trashed: false,
    });
    expect(before.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(notes.find((n) => n.title === "Both")!.content).toBe("managed copy");
  });

  it("does not copy from a legacy folder that is a source checkout", async () => {
    const legacy = join(home, "Tindral");
    mkdirSync(legacy);
    put("package.json", "{}", legacy);
    put("README-ish.md", "docs", legacy);
    expect(await make().local.listLocalNotes()).toEqual([]);
  });

  it("writes a local note's text, and deletes only files inside the notes folder", async () => {
    const { local } = make();
    const inside = join(folder, "Mine.md");
    const outside = join(root, "Elsewhere.md");
    put("Mine.md", "v1");
    writeFileSync(outside, "keep me");
    await local.updateLocalNote(`local:${inside}`, { content: "v2", title: "ignored" });
    expect((await local.listLocalNotes())[0]).toMatchObject({ title: "Mine", content: "v2" });
    await local.removeLocalNote(`local:${outside}`);
    await local.removeLocalNote(`local:${join(folder, "..", "..", "Elsewhere.md")}`);
    expect(existsSync(outside)).toBe(true);
    await local.removeLocalNote(`local:${inside}`);
    expect(existsSync(inside)).toBe(false);
  });

  it("does nothing outside the desktop host", async () => {
    const local = createLocalFiles(() => null);
    expect(await local.listLocalNotes()).toEqual([]);
    expect(await local.getNotesFolderPath()).toBeNull();
    await local.revealNotesFolder();
  });

  it("reveals the folder, creating it first", async () => {
    rmSync(folder, { recursive: true });
    const { files, local } = make();
    await local.revealNotesFolder();
    expect(existsSync(folder)).toBe(true);
    expect(files.revealed).toEqual([folder]);
  });
});
