import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLocalFiles } from "./localFiles";
import { MIRROR_INDEX, mirrorIndexNames, parseMirrorIndex, readMirrorIndex, stripLegacyFrontmatter } from "./mirrorIndex";
import { isoNow } from "./note";
import { memoryMirrorBases, type MirrorBaseStore } from "./mirrorBases";
import { createNotesMirror } from "./notesMirror";
import { createNodeFiles, type NodeFiles } from "./testing/nodeFiles";
import { simClock, type SimClock } from "./testing/syncDevice";
import { asDirtyLocal, asSynced, type EditorConflictCopy, type VaultNote } from "./vaultRecords";

let root: string;
let folder: string;
let clock: SimClock;
let files: NodeFiles;
let mirror: ReturnType<typeof createNotesMirror>;
let bases: MirrorBaseStore;
/** Another window over the same folder and device. */
const restarted = () => createNotesMirror({ source: () => files, folder: createLocalFiles(() => files), now: clock.now, bases });

function note(id: string, title: string, content: string, over: Partial<VaultNote> = {}): VaultNote {
  const stamp = isoNow(clock.now());
  return { ...asSynced({ id, title, content, category: "uncategorized", author: "Ada", createdAt: stamp, updatedAt: stamp }), ...over };
}

const names = () => readdirSync(folder).filter((n) => !n.startsWith(".")).sort();
const text = (name: string) => readFileSync(join(folder, name), "utf8");
const rawIndex = () => readFileSync(join(folder, MIRROR_INDEX), "utf8");
const index = () => mirrorIndexNames(parseMirrorIndex(rawIndex()));
const put = (name: string, body: string) => writeFileSync(join(folder, name), body);

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), "tindral-mirror-"));
  folder = join(root, "data", "notes");
  mkdirSync(folder, { recursive: true });
  clock = simClock(Date.parse("2026-03-03T09:00:00.000Z"));
  files = createNodeFiles({ appDataDir: join(root, "data"), homeDir: join(root, "home"), clock: clock.now });
  bases = memoryMirrorBases();
  mirror = restarted();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  rmSync(root, { recursive: true, force: true });
  vi.restoreAllMocks();
});

describe("full pass", () => {
  it("gives two notes titled Ideas two files, keeps both, and rewrites nothing when nothing changed", async () => {
    const notes = [note("n1", "Ideas", "first"), note("n2", "Ideas", "second"), note("n3", "Gone", "x", { trashed: true })];
    await mirror.mirrorVaultToFolder(notes);
    expect(names()).toEqual(["Ideas 2.md", "Ideas.md"]);
    expect(index()).toEqual({ n1: "Ideas.md", n2: "Ideas 2.md" });
    expect(rawIndex()).toBe(`${JSON.stringify(JSON.parse(rawIndex()), null, 2)}\n`);
    files.resetCounts();
    await mirror.mirrorVaultToFolder(notes);
    expect(files.counts).toEqual({ writes: 0, removes: 0 });
    expect(names()).toEqual(["Ideas 2.md", "Ideas.md"]);
  });

  it.each([
    { case: "with the digest of what it wrote, takes it in at once", shape: "digest", content: "theirs, soon after", fileAfter: "theirs, soon after" },
    { case: "with an older index, leaves it to the 5 s grace and writes its text again", shape: "names", content: "ours", fileAfter: "ours" },
  ])("another editor's save soon after the mirror's write: $case", async ({ shape, content, fileAfter }) => {
    const n = note("n1", "Kept", "ours");
    await mirror.mirrorVaultToFolder([n]);
    if (shape === "names") writeFileSync(join(folder, MIRROR_INDEX), JSON.stringify({ n1: "Kept.md" }));
    const check = shape === "digest" ? mirror : createNotesMirror({ source: () => files, folder: createLocalFiles(() => files), now: clock.now });
    await check.applyFolderEditsToVault("u", [n]); // the folder check has seen the file as written
    clock.advance(1000);
    put("Kept.md", "theirs, soon after");
    utimesSync(join(folder, "Kept.md"), clock.now() / 1000, clock.now() / 1000);
    const [checked] = await check.applyFolderEditsToVault("u", [n]);
    expect(checked.content).toBe(content);
    await check.mirrorVaultToFolder([checked]);
    expect(text("Kept.md")).toBe(fileAfter);
  });

  it("records the index when one note left and another came since the last pass", async () => {
    await mirror.mirrorVaultToFolder([note("n1", "Gone", "old")]);
    await mirror.mirrorVaultToFolder([note("n2", "Came", "new")]);
    expect(index()).toEqual({ n2: "Came.md" });
    expect(names()).toEqual(["Came.md"]);
  });

  it("renames a retitled note's file at the next full pass, not at the save", async () => {
    const n = note("n1", "Draft", "body");
    await mirror.mirrorVaultToFolder([n]);
    await mirror.mirrorNoteToFolder({ ...n, title: "Final", content: "body 2" });
    expect(names()).toEqual(["Draft.md"]);
    expect(text("Draft.md")).toBe("body 2");
    await mirror.mirrorVaultToFolder([{ ...n, title: "Final", content: "body 2" }]);
    expect(names()).toEqual(["Final.md"]);
    expect(index()).toEqual({ n1: "Final.md" });
  });

  it("adopts a file left with the exact body instead of writing a numbered copy", async () => {
    put("Plan.md", "the plan");
    await mirror.mirrorVaultToFolder([note("n1", "Plan", "the plan")]);
    expect(names()).toEqual(["Plan.md"]);
    expect(index()).toEqual({ n1: "Plan.md" });
    put("Other.md", "other text");
    await mirror.mirrorNoteToFolder(note("n2", "Other", "other text"));
    expect(names()).toEqual(["Other.md", "Plan.md"]);
  });

  it("never deletes or rewrites a user's file; prunes only its own numbered leftovers", async () => {
    put("Mine.md", "my own file");
    put("Plan 2.md", "my second plan"); // a user's file that looks like a numbered sibling
    put("Plan 3.md", "the plan"); // a leftover copy of the kept text
    await mirror.mirrorVaultToFolder([note("n1", "Plan", "the plan"), note("n2", "Mine", "a note titled Mine")]);
    expect(names()).toEqual(["Mine 2.md", "Mine.md", "Plan 2.md", "Plan.md"]);
    expect(text("Mine.md")).toBe("my own file");
    expect(text("Plan 2.md")).toBe("my second plan");
    expect(index()).toEqual({ n1: "Plan.md", n2: "Mine 2.md" });
  });

  it("prunes files of notes no longer mirrored and legacy-header copies", async () => {
    await mirror.mirrorVaultToFolder([note("n1", "Keep", "k"), note("n2", "Drop", "d")]);
    put("Old.md", '---\ntdl-id: "n1"\ntdl-title: Keep\n---\n\nk');
    await mirror.mirrorVaultToFolder([note("n1", "Keep", "k")]);
    expect(names()).toEqual(["Keep.md"]);
  });

  it("takes over a legacy-header file for its note and writes the bare body", async () => {
    put("Keep.md", "---\r\ntdl-id: 'n1'\r\n---\r\nold body");
    await mirror.mirrorVaultToFolder([note("n1", "Keep", "new body")]);
    expect(names()).toEqual(["Keep.md"]);
    expect(text("Keep.md")).toBe("new body");
  });
});

describe("single note", () => {
  it("removes a trashed note's file and index entry at once", async () => {
    const n = note("n1", "Bin me", "x");
    await mirror.mirrorNoteToFolder(n);
    await mirror.mirrorNoteToFolder({ ...n, trashed: true });
    expect(names()).toEqual([]);
    expect(index()).toEqual({});
  });

  it("leaves the numbered file of another note with the same title alone", async () => {
    const a = note("n1", "Ideas", "first");
    const b = note("n2", "Ideas", "second");
    await mirror.mirrorVaultToFolder([a, b]);
    await mirror.mirrorNoteToFolder({ ...a, content: "first, edited" });
    expect(names()).toEqual(["Ideas 2.md", "Ideas.md"]);
    expect(text("Ideas 2.md")).toBe("second");
  });

  it("never gives a new note the file the index keeps for another note whose file went missing", async () => {
    const a = note("n1", "Plan", "first");
    await mirror.mirrorVaultToFolder([a, note("n2", "Plan", "second")]);
    rmSync(join(folder, "Plan 2.md")); // another editor saved it under a new name
    await mirror.mirrorNoteToFolder(note("n3", "Plan", "third"));
    expect(index()).toEqual({ n1: "Plan.md", n2: "Plan 2.md", n3: "Plan 3.md" });
    // The note whose file went missing reads nothing of the new note's text as its own edit:
    // the file was removed, so the note goes to the trash with its own text.
    clock.advance(60_000);
    const later = { ...note("n2", "Plan", "second"), updatedAt: a.updatedAt };
    expect(await mirror.applyFolderEditsToVault("u", [later])).toEqual([
      { ...later, trashed: true, dirty: true, updatedAt: expect.any(String) },
    ]);
  });

  it("serialises overlapping writes so a new note gets one file", async () => {
    const n = note("n1", "Busy", "v1");
    await Promise.all([
      mirror.mirrorNoteToFolder(n),
      mirror.mirrorNoteToFolder({ ...n, content: "v2" }),
      mirror.mirrorVaultToFolder([{ ...n, content: "v3" }]),
    ]);
    expect(names()).toEqual(["Busy.md"]);
    expect(text("Busy.md")).toBe("v3");
  });
});

describe("reading edits back", () => {
  const touch = (name: string, body: string) => {
    put(name, body);
    const at = clock.now() / 1000;
    utimesSync(join(folder, name), at, at);
  };

  it.each([
    ["the folder listing's times", () => files],
    ["each file's own time (a listing without times)", (): NodeFiles => ({
      ...files,
      readDir: (path) => files.readDir(path),
    })],
  ])("takes an edit made more than 5 s after the note's last change, by %s", async (_how, host) => {
    const checking = createNotesMirror({ source: host, folder: createLocalFiles(host), now: clock.now });
    const n = note("n1", "Essay", "v1");
    await checking.mirrorVaultToFolder([n]);
    expect(await checking.applyFolderEditsToVault("u", [n])).toEqual([n]);
    clock.advance(6000);
    touch("Essay.md", "edited elsewhere");
    const [edited] = await checking.applyFolderEditsToVault("u", [n]);
    expect(edited).toMatchObject({ title: "Essay", content: "edited elsewhere", dirty: true });
  });

  it.each([
    ["keeps the note's title, not the file's safe name", "Budget: Q3/Q4 <v2>", "new figures\n", "Budget: Q3/Q4 <v2>"],
    ["takes the title from a level-one heading the file starts with", "Budget: Q3/Q4 <v2>", "# Budget \\[final\\]\n\nnew figures", "Budget [final]"],
  ])("after another editor's save, %s", async (_what, title, edit, expected) => {
    const n = note("n1", title, "old figures");
    await mirror.mirrorVaultToFolder([n]);
    expect(names()).toEqual(["Budget- Q3-Q4 -v2-.md"]);
    clock.advance(6000);
    touch("Budget- Q3-Q4 -v2-.md", edit);
    const [edited] = await mirror.applyFolderEditsToVault("u", [n]);
    expect(edited).toMatchObject({ title: expected, content: edit, dirty: true });
  });

  it.each([
    ["unchanged since its file was written: to the trash", "v1", true],
    ["changed here since: kept, its file written again at the next pass", "v2", false],
  ])("a note whose file the user removed, %s", async (_what, content, trashed) => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    rmSync(join(folder, "Essay.md"));
    const now = { ...n, content, dirty: content !== n.content };
    const [checked] = await mirror.applyFolderEditsToVault("u", [now]);
    expect(mirror.removedFiles()).toEqual([{ id: "n1", fileName: "Essay.md", trashed }]);
    expect(checked).toMatchObject({ trashed, content });
    await mirror.mirrorVaultToFolder([checked]);
    expect(names()).toEqual(trashed ? [] : ["Essay.md"]);
    // A check that finds every file in place reports nothing.
    await mirror.applyFolderEditsToVault("u", [checked]);
    expect(mirror.removedFiles()).toEqual([]);
  });

  it.each([
    ["a full pass", (n: VaultNote) => mirror.mirrorVaultToFolder([n])],
    ["a single note's write (a conflict decided, say)", (n: VaultNote) => mirror.mirrorNoteToFolder({ ...n, dirty: true })],
  ])("%s racing the user's removal of an unchanged note's file leaves it removed for the next check to bin", async (_what, write) => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    rmSync(join(folder, "Essay.md"));
    await write(n);
    expect(names()).toEqual([]);
    expect(index()).toEqual({ n1: "Essay.md" });
    expect(await mirror.applyFolderEditsToVault("u", [n])).toMatchObject([{ trashed: true }]);
  });

  it("never takes another editor's save landing right after its own write for the text it wrote", async () => {
    let editorSaves = true;
    const racing: NodeFiles = {
      ...files,
      async writeTextFile(path, body) {
        await files.writeTextFile(path, body);
        if (editorSaves) {
          editorSaves = false;
          await files.writeTextFile(path, "saved by the other editor");
        }
      },
    };
    const raced = createNotesMirror({ source: () => racing, folder: createLocalFiles(() => racing), now: clock.now });
    const n = note("n1", "Essay", "v1");
    await raced.mirrorNoteToFolder(n);
    await raced.applyFolderEditsToVault("u", [n]);
    await raced.mirrorVaultToFolder([n]);
    expect(text("Essay.md")).toBe("v1");
  });

  it("never reads its own write back as an edit", async () => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    const later = { ...n, content: "v2", updatedAt: isoNow(clock.now() - 10000) };
    clock.advance(1000);
    expect((await mirror.applyFolderEditsToVault("u", [later]))[0]).toBe(later);
    clock.advance(6000);
    expect((await mirror.applyFolderEditsToVault("u", [n]))[0]).toBe(n);
  });

  it("a check overlapping a pass that gives a freed file name to a new note reads nothing of it", async () => {
    // The check stats the old note's file only once the pass's write of that
    // name landed (or after a while, when the two do not overlap).
    let landed: () => void = () => {};
    const written = new Promise<void>((r) => (landed = r));
    let holdNextStat = false;
    const racing: NodeFiles = {
      ...files,
      async stat(path) {
        if (path.endsWith("Plan.md") && holdNextStat) {
          holdNextStat = false;
          await Promise.race([written, new Promise((r) => setTimeout(r, 100))]);
        }
        return files.stat(path);
      },
      async writeTextFile(path, body) {
        await files.writeTextFile(path, body);
        if (path.endsWith("Plan.md") && body === "new note") {
          landed();
          await new Promise((r) => setTimeout(r, 20));
        }
      },
    };
    const raced = createNotesMirror({ source: () => racing, folder: createLocalFiles(() => racing), now: clock.now });
    const old = note("n1", "Plan", "old note");
    await raced.mirrorVaultToFolder([old]);
    clock.advance(60_000);
    rmSync(join(folder, "Plan.md")); // another editor deleted it
    const fresh = note("n2", "Plan", "new note");
    holdNextStat = true;
    // The check still sees the old note, which the pass already knows as trashed.
    const [checked] = await Promise.all([
      raced.applyFolderEditsToVault("u", [old]),
      raced.mirrorVaultToFolder([fresh, { ...old, trashed: true }]),
    ]);
    // It finds the file removed and the note with its own text: no trace of the new note's.
    expect(checked).toEqual([{ ...old, trashed: true, dirty: true, updatedAt: expect.any(String) }]);
    expect(index()).toEqual({ n2: "Plan.md" });
  });

  it("reads older index shapes and legacy headers", async () => {
    writeFileSync(
      join(folder, MIRROR_INDEX),
      JSON.stringify({ a: { file: "A.md" }, b: "B.md", c: 3, d: { name: "x" } }),
    );
    put("A.md", '---\ntdl-id: "a"\ntdl-title: "Say \\"hi\\""\n---\n\nhello');
    put("B.md", "plain");
    expect(await readMirrorIndex(files, folder)).toEqual({ a: "A.md", b: "B.md" });
    const read = await mirror.readMirroredFiles();
    expect(read.map((f) => [f.id, f.title, f.content])).toEqual([
      ["a", "A", "hello"],
      ["b", "B", "plain"],
    ]);
    expect(stripLegacyFrontmatter("\uFEFF---\nauthor: me\n---\nbody")).toBe("---\nauthor: me\n---\nbody");
  });

  it("does nothing outside the desktop host", async () => {
    const off = createNotesMirror({ source: () => null, folder: createLocalFiles(() => null) });
    await off.mirrorVaultToFolder([note("n1", "X", "y")]);
    expect(await off.readMirroredFiles()).toEqual([]);
    expect(existsSync(join(folder, "X.md"))).toBe(false);
  });
});

describe("an outside edit judged against the text the mirror last wrote", () => {
  const touch = (name: string, body: string) => {
    put(name, body);
    const at = clock.now() / 1000;
    utimesSync(join(folder, name), at, at);
  };

  /** A note mirrored as "v1" long ago; then the vault, the file or both move on. */
  async function setUp(vaultText: string | null, fileText: string | null, check = mirror) {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    clock.advance(60_000);
    if (fileText !== null) touch("Essay.md", fileText);
    clock.advance(6000);
    // A pulled text carries the other device's older stamp, as pulls do.
    const current = vaultText === null ? n : { ...n, content: vaultText, updatedAt: isoNow(clock.now() - 30_000) };
    const [checked] = await check.applyFolderEditsToVault("u", [current]);
    return { current, checked };
  }

  it.each([
    { case: "only the file moved: its text is folded in", vault: null, file: "outside", content: "outside", dirty: true, copy: null },
    { case: "only the vault moved: the old text is not an edit", vault: "pulled", file: null, content: "pulled", dirty: false, copy: null },
    { case: "both moved: the file's text becomes the conflict copy", vault: "pulled", file: "outside", content: "pulled", dirty: false, copy: "outside" },
  ])("$case", async ({ vault, file, content, dirty, copy }) => {
    const { checked } = await setUp(vault, file);
    expect(checked).toMatchObject({ content, dirty });
    expect(checked.conflictServer?.content ?? null).toBe(copy);
    await mirror.mirrorVaultToFolder([checked]);
    expect(text("Essay.md")).toBe(copy ?? content);
  });

  it("leaves a file in conflict alone until the user decides, and follows further edits of it", async () => {
    const { checked } = await setUp("pulled", "outside");
    expect(checked.conflictServer).toMatchObject({ title: "Essay", content: "outside", fromFile: "Essay.md" });
    await mirror.mirrorNoteToFolder({ ...checked, title: "Renamed", content: "typed here", dirty: true });
    await mirror.mirrorVaultToFolder([{ ...checked, title: "Renamed" }]);
    expect(names()).toEqual(["Essay.md"]);
    expect(text("Essay.md")).toBe("outside");
    expect(index()).toEqual({ n1: "Essay.md" });

    touch("Essay.md", "outside, again");
    const [followed] = await mirror.applyFolderEditsToVault("u", [checked]);
    expect(followed.conflictServer?.content).toBe("outside, again");
    touch("Essay.md", "pulled");
    const [agreed] = await mirror.applyFolderEditsToVault("u", [followed]);
    expect(agreed).toMatchObject({ content: "pulled", conflictServer: null });
  });

  describe("while the note has unsent changes", () => {
    const cloudCopy = { id: "n1", title: "Essay", content: "cloud", category: "uncategorized", author: "Ada", createdAt: "", updatedAt: "", trashed: false };
    it.each([
      { case: "the file moved too: its text becomes the conflict copy", file: "outside", index: "digest", cloud: false, copy: "outside", fileAfter: "outside" },
      { case: "the file still holds the mirror's text: the pass writes the note's", file: null, index: "digest", cloud: false, copy: null, fileAfter: "typed" },
      { case: "the file holds the note's own text: nothing to decide", file: "typed", index: "digest", cloud: false, copy: null, fileAfter: "typed" },
      { case: "an older index without a digest: the note's text wins", file: "outside", index: "names", cloud: false, copy: null, fileAfter: "typed" },
      { case: "a cloud copy waiting for a decision stays, and so does the file", file: "outside", index: "digest", cloud: true, copy: "cloud", fileAfter: "outside" },
    ])("$case", async ({ file, index: shape, cloud, copy, fileAfter }) => {
      const n = note("n1", "Essay", "v1");
      await mirror.mirrorVaultToFolder([n]);
      const check = shape === "digest" ? mirror : createNotesMirror({ source: () => files, folder: createLocalFiles(() => files), now: clock.now });
      if (shape === "names") writeFileSync(join(folder, MIRROR_INDEX), JSON.stringify({ n1: "Essay.md" }));
      clock.advance(60_000);
      if (file !== null) touch("Essay.md", file);
      const typed = { ...asDirtyLocal({ ...n, content: "typed" }, n), conflictServer: cloud ? cloudCopy : null };
      const [checked] = await check.applyFolderEditsToVault("u", [typed]);
      expect(checked.content).toBe("typed");
      expect(checked.conflictServer?.content ?? null).toBe(copy);
      await check.mirrorVaultToFolder([checked]);
      expect(text("Essay.md")).toBe(fileAfter);
    });

    it("a file taken in as a note is judged against the text the note was made from", async () => {
      put("Found.md", "found text");
      await mirror.adoptFileIntoIndex("Found.md", "n1");
      const made = asDirtyLocal(note("n1", "Found", "found text"), null);
      touch("Found.md", "saved again elsewhere");
      const [checked] = await mirror.applyFolderEditsToVault("u", [made]);
      expect(checked).toMatchObject({ content: "found text", conflictServer: { content: "saved again elsewhere" } });
      await mirror.mirrorVaultToFolder([made]);
      expect(text("Found.md")).toBe("saved again elsewhere");
    });

    it("a file taken in as a note and saved again elsewhere before the note's first push is taken in after it", async () => {
      put("Found.md", "found text");
      await mirror.adoptFileIntoIndex("Found.md", "n1");
      clock.advance(1000);
      touch("Found.md", "saved again elsewhere");
      clock.advance(1000);
      const pushed = note("n1", "Found", "found text"); // stamped by the service after the save
      const [checked] = await mirror.applyFolderEditsToVault("u", [pushed]);
      expect(checked).toMatchObject({ content: "saved again elsewhere", dirty: true });
    });

    it("a save landing before the folder check leaves the other editor's text for it", async () => {
      const n = note("n1", "Essay", "v1");
      await mirror.mirrorVaultToFolder([n]);
      touch("Essay.md", "outside"); // within the grace of the note's change: a clean note would not take it
      const typed = asDirtyLocal({ ...n, content: "typed" }, n);
      await mirror.mirrorNoteToFolder(typed);
      expect(text("Essay.md")).toBe("outside");
      const [checked] = await mirror.applyFolderEditsToVault("u", [typed]);
      expect(checked).toMatchObject({ content: "typed", conflictServer: { content: "outside", fromFile: "Essay.md" } });
    });
  });

  it("reads a held copy again only from the note's own file", async () => {
    const { checked } = await setUp("pulled", "outside");
    const copy = checked.conflictServer as EditorConflictCopy;
    touch("Essay.md", "outside, again");
    expect(await mirror.readFolderCopy("n1", copy)).toMatchObject({ content: "outside, again", fromFile: "Essay.md" });
    // Binned, the note gave up its file (which keeps the other editor's
    // text), and a new note of the same title has a file of its own.
    await mirror.mirrorNoteToFolder({ ...checked, trashed: true, conflictServer: null });
    await mirror.mirrorNoteToFolder(note("n2", "Essay", "another note"));
    expect(index()).toEqual({ n2: "Essay 2.md" });
    expect(await mirror.readFolderCopy("n1", copy)).toBe(copy);
  });

  it("a binned note's file goes when the note took in what another editor saved there", async () => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    clock.advance(60_000);
    touch("Essay.md", "saved in another editor");
    const [taken] = await mirror.applyFolderEditsToVault("u", [n]);
    expect(taken.content).toBe("saved in another editor");
    await mirror.mirrorNoteToFolder({ ...taken, trashed: true });
    expect(names()).toEqual([]);
  });

  it("a binned note's file goes when the note holds the file's text as its copy, or it was decided on", async () => {
    const { checked } = await setUp("pulled", "outside");
    expect(checked.conflictServer).toMatchObject({ content: "outside", fromFile: "Essay.md" });
    await mirror.mirrorVaultToFolder([{ ...checked, trashed: true }]);
    expect(names()).toEqual([]);

    const again = await setUp("pulled", "outside");
    await mirror.mirrorNoteToFolder({ ...again.checked, trashed: true, conflictServer: null }, "outside");
    expect(names()).toEqual([]);
  });

  it("a note's file holding another editor's save after the last check is not renamed away", async () => {
    const first = note("n1", "Essay", "first");
    const second = note("n2", "Essay", "second");
    await mirror.mirrorVaultToFolder([first, second]);
    clock.advance(60_000);
    await mirror.applyFolderEditsToVault("u", [first, second]);
    // The first note is binned: its name is free, and the second would move to it.
    await mirror.mirrorNoteToFolder({ ...first, trashed: true });
    touch("Essay 2.md", "saved in another editor"); // after the check, before the pass
    await mirror.mirrorVaultToFolder([{ ...first, trashed: true }, second]);
    expect(text("Essay 2.md")).toBe("saved in another editor");
    const [, checked] = await mirror.applyFolderEditsToVault("u", [{ ...first, trashed: true }, second]);
    expect(checked).toMatchObject({ content: "saved in another editor", dirty: true });
  });

  it.each([
    ["saved at once", (n: VaultNote) => mirror.mirrorNoteToFolder({ ...n, trashed: true })],
    ["by a full pass", (n: VaultNote) => mirror.mirrorVaultToFolder([{ ...n, trashed: true }])],
    ["deleted for ever", () => mirror.mirrorVaultToFolder([])],
  ])("a binned note's file goes unless another editor saved there since (%s)", async (_how, bin) => {
    const kept = note("n1", "Essay", "v1");
    const plain = note("n2", "Plan", "p1");
    await mirror.mirrorVaultToFolder([kept, plain]);
    clock.advance(60_000);
    touch("Essay.md", "saved in another editor");
    await bin(kept);
    await bin(plain);
    expect(names()).toEqual(["Essay.md"]);
    expect(text("Essay.md")).toBe("saved in another editor");
    expect(index()).toEqual({});
    // The file is the user's own now: later passes leave it alone.
    await mirror.mirrorVaultToFolder([note("n3", "Essay", "a new note")]);
    expect(names()).toEqual(["Essay 2.md", "Essay.md"]);
    expect(text("Essay.md")).toBe("saved in another editor");
  });

  it("the file held for a decision keeps its name while missing: a pass gives it to no other note", async () => {
    const { checked } = await setUp("pulled", "outside");
    const fresh = note("n2", "Essay", "new note");
    await mirror.mirrorNoteToFolder(fresh);
    expect(index()).toEqual({ n1: "Essay.md", n2: "Essay 2.md" });
    rmSync(join(folder, "Essay.md")); // another editor saved it under a new name
    await mirror.mirrorVaultToFolder([fresh, checked]);
    expect(index()).toEqual({ n1: "Essay.md", n2: "Essay 2.md" });
    clock.advance(60_000);
    const [held] = await mirror.applyFolderEditsToVault("u", [checked]);
    expect(held.conflictServer?.content).toBe("outside");
  });

  it("a new window judges by the base the device keeps; without one it leaves it to the file's times", async () => {
    const { checked } = await setUp("pulled", "outside", restarted());
    expect(checked).toMatchObject({ content: "pulled", dirty: false, conflictServer: { content: "outside" } });

    bases = memoryMirrorBases(); // a device that kept nothing
    const n = note("n1", "Essay", "pulled", { updatedAt: isoNow(clock.now() - 30_000) });
    const [older] = await restarted().applyFolderEditsToVault("u", [n]);
    expect(older).toMatchObject({ content: "outside", dirty: true, conflictServer: null });
  });

  it("an earlier version's index digests count as bases, and move to the device", async () => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    const digest = (await bases.load(folder)).get("Essay.md")!.digest;
    writeFileSync(join(folder, MIRROR_INDEX), JSON.stringify({ n1: { file: "Essay.md", digest } }));
    bases = memoryMirrorBases();
    clock.advance(60_000);
    touch("Essay.md", "outside");
    const pulled = { ...n, content: "pulled", updatedAt: isoNow(clock.now() - 30_000) };
    const upgraded = restarted();
    const [checked] = await upgraded.applyFolderEditsToVault("u", [pulled]);
    expect(checked.conflictServer).toMatchObject({ content: "outside", fromFile: "Essay.md" });
    expect((await bases.load(folder)).get("Essay.md")?.digest).toBe(digest);
    await upgraded.mirrorVaultToFolder([checked]);
    expect(JSON.parse(rawIndex())).toEqual({ n1: "Essay.md" });
  });

  it("a new window takes another editor's save made while the app was closed, however soon after the app's write", async () => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n]);
    clock.advance(1000);
    touch("Essay.md", "saved right after"); // within the 5 s grace of the note's change and of the write
    const [taken] = await restarted().applyFolderEditsToVault("u", [n]);
    expect(taken).toMatchObject({ content: "saved right after", dirty: true });
  });

  it("a note's new text costs one file: the index stays as it is", async () => {
    const n = note("n1", "Essay", "v1");
    await mirror.mirrorVaultToFolder([n, note("n2", "Plan", "p1")]);
    const before = rawIndex();
    const writes: string[] = [];
    const counting: NodeFiles = {
      ...files,
      async writeTextFile(path, text) {
        writes.push(path);
        await files.writeTextFile(path, text);
      },
    };
    const window = createNotesMirror({ source: () => counting, folder: createLocalFiles(() => counting), now: clock.now, bases });
    const pulled = { ...n, content: "v2", updatedAt: isoNow(clock.now()) };
    await window.mirrorVaultToFolder([pulled, note("n2", "Plan", "p1")]);
    await window.mirrorNoteToFolder({ ...pulled, content: "v3" });
    expect(writes).toEqual([join(folder, "Essay.md"), join(folder, "Essay.md")]);
    expect(rawIndex()).toBe(before);
  });
});
