import { describe, expect, it } from "vitest";
import type { ApiNote } from "./note";
import type { NotesApi } from "./notesApi";
import { withEncryption } from "./noteEncryption";
import { syntheticRow } from "./outbox";
import {
  applyPushResponse,
  asDirtyLocal,
  asSynced,
  conflictKind,
  contentEqual,
  vaultToUiNote,
  type VaultNote,
} from "./vaultRecords";

const T0 = "2026-03-01T10:00:00.000Z";
const T1 = "2026-03-01T10:01:00.000Z";
const T2 = "2026-03-01T10:02:00.000Z";
const T3 = "2026-03-01T10:03:00.000Z";

function apiNote(over: Partial<ApiNote> = {}): ApiNote {
  return {
    id: "note-1-abc123",
    title: "Plan",
    content: "first draft",
    category: "Drafts",
    author: "Ada",
    createdAt: T0,
    updatedAt: T1,
    trashed: false,
    ...over,
  };
}

function record(over: Partial<VaultNote> = {}): VaultNote {
  return { ...apiNote(), baseUpdatedAt: T1, dirty: true, conflictServer: null, ...over };
}

describe("record transforms", () => {
  it("a local edit is dirty and carries the previous base and conflict copy", () => {
    const server = apiNote({ content: "their text", updatedAt: T2 });
    const previous = record({ baseUpdatedAt: T1, conflictServer: server });
    const { trashed: _omitted, ...edit } = apiNote({ content: "mine" });
    expect(asDirtyLocal(edit, previous)).toMatchObject({
      content: "mine",
      trashed: false,
      dirty: true,
      baseUpdatedAt: T1,
      conflictServer: server,
    });
    expect(asDirtyLocal(edit)).toMatchObject({ baseUpdatedAt: null, conflictServer: null, dirty: true });
  });

  // An editor says which text it typed over. A clean record holding another
  // service text came in under the open editor, or an unsent record holding
  // another editor's save taken from the note's file: that text was never
  // seen, so it becomes the conflict copy instead of being written over.
  it.each([
    {
      case: "another editor's save taken from the file under the editor",
      previous: { dirty: true, content: "saved in another editor", takenFromFile: "Plan.md" },
      editedFrom: "opened",
      copy: true,
    },
    {
      case: "another editor's save taken from the file, already sent",
      previous: { dirty: false, content: "saved in another editor", takenFromFile: "Plan.md" },
      editedFrom: "opened",
      copy: true,
    },
    {
      case: "edit made on the file's text",
      previous: { dirty: true, content: "saved in another editor", takenFromFile: "Plan.md" },
      editedFrom: "saved in another editor",
      copy: false,
    },
    { case: "service text pulled under the editor", previous: { dirty: false, content: "pulled" }, editedFrom: "opened", copy: true },
    { case: "edit made on the vault's text", previous: { dirty: false, content: "opened" }, editedFrom: "opened", copy: false },
    { case: "no word from the editor", previous: { dirty: false, content: "pulled" }, editedFrom: undefined, copy: false },
    { case: "vault text is this device's unsent edit", previous: { dirty: true, content: "pulled" }, editedFrom: "opened", copy: false },
    { case: "never pushed", previous: { dirty: false, content: "pulled", baseUpdatedAt: null }, editedFrom: "opened", copy: false },
    { case: "edit already equals the vault's text", previous: { dirty: false, content: "mine" }, editedFrom: "opened", copy: false },
  ])("an edit over unseen text: $case", ({ previous, editedFrom, copy }) => {
    const before: VaultNote = record({ updatedAt: T2, baseUpdatedAt: T2, ...previous });
    const { trashed: _omitted, ...edit } = apiNote({ content: "mine", updatedAt: T3 });
    const next = asDirtyLocal({ ...edit, editedFrom }, before);
    expect(next).toMatchObject({ content: "mine", dirty: true, baseUpdatedAt: before.baseUpdatedAt });
    expect(next).not.toHaveProperty("editedFrom");
    expect(next).not.toHaveProperty("takenFromFile");
    const fromFile = before.takenFromFile ? { fromFile: before.takenFromFile } : {};
    expect(next.conflictServer).toEqual(copy ? expect.objectContaining({ content: previous.content, updatedAt: T2, ...fromFile }) : null);
    if (copy && !before.takenFromFile) expect(next.conflictServer).not.toHaveProperty("fromFile");
  });

  it.each([
    { case: "a record with no conflict", copy: null, kind: null },
    { case: "the service's diverging row", copy: apiNote({ content: "theirs" }), kind: "device" },
    { case: "another editor's save held from the note's file", copy: { ...apiNote({ content: "outside" }), fromFile: "Plan.md" }, kind: "editor" },
  ])("tells where the other version of $case comes from, in the vault and on screen", ({ copy, kind }) => {
    // As the vault stores it and reads it back: a plain copy of the record.
    const stored: VaultNote = JSON.parse(JSON.stringify({ ...record({ dirty: true }), conflictServer: copy }));
    expect(conflictKind(stored.conflictServer)).toBe(kind);
    expect(conflictKind(vaultToUiNote(stored).conflictServer)).toBe(kind);
  });

  it("a synced record is clean at its own stamp", () => {
    expect(asSynced(apiNote({ updatedAt: T2, trashed: true }))).toMatchObject({
      baseUpdatedAt: T2,
      dirty: false,
      conflictServer: null,
      trashed: true,
    });
  });

  it("the interface note drops the bookkeeping and reduces the conflict copy", () => {
    const server = apiNote({ content: "theirs", updatedAt: T2, publishedSlug: "x" });
    const ui = vaultToUiNote(record({ conflictServer: server }));
    expect(ui).not.toHaveProperty("dirty");
    expect(ui).not.toHaveProperty("baseUpdatedAt");
    expect(ui.conflictServer).toEqual({
      id: server.id,
      title: "Plan",
      content: "theirs",
      category: "Drafts",
      updatedAt: T2,
      author: "Ada",
      createdAt: T0,
    });
    expect(vaultToUiNote(record()).conflictServer).toBeNull();
  });

  it.each([
    ["missing and null cover", {}, { thumbnailUrl: null }, true],
    ["same cover", { thumbnailUrl: "a.png" }, { thumbnailUrl: "a.png" }, true],
    ["different cover", { thumbnailUrl: "a.png" }, {}, false],
    ["different trash state", {}, { trashed: true }, false],
    ["different category", {}, { category: "Blogs" }, false],
    ["different title", {}, { title: "Plan 2" }, false],
    ["stamps and author are not content", {}, { updatedAt: T3, author: "Bob" }, true],
  ] as const)("contentEqual: %s", (_name, a, b, equal) => {
    expect(contentEqual(apiNote(a), apiNote(b))).toBe(equal);
  });
});

describe("applyPushResponse", () => {
  const pushed = { title: "Plan", content: "first draft", category: "Drafts" };

  it("marks the record clean at the server stamp when it still holds the pushed text", () => {
    const current = record({ baseUpdatedAt: T1, conflictServer: apiNote({ content: "old", updatedAt: T1 }) });
    const row = apiNote({ updatedAt: T2, createdAt: T1, publishedSlug: "plan", isPublished: true });
    expect(applyPushResponse(current, pushed, row)).toMatchObject({
      dirty: false,
      baseUpdatedAt: T2,
      updatedAt: T2,
      createdAt: T1,
      conflictServer: null,
      publishedSlug: "plan",
      isPublished: true,
    });
  });

  it("keeps the publishing fields the answer leaves out", () => {
    const current = record({ publishedSlug: "kept", publishedCollection: "blog" });
    const { publishedSlug: _a, ...row } = apiNote({ updatedAt: T2, publishedCollection: null });
    const folded = applyPushResponse(current, pushed, row);
    expect(folded.publishedSlug).toBe("kept");
    expect(folded.publishedCollection).toBeNull();
  });

  // The user typed again after the push was sent: the answer confirms older
  // text, so the newer local text must stay dirty for the next push.
  it.each([
    ["a newer answer moves the base forward", T1, T2, T2],
    ["an answer older than the base leaves it", T2, T1, T2],
    ["a never-pushed note takes the answer's stamp", null, T2, T2],
  ] as const)("typed meanwhile: %s", (_name, base, stamp, expectedBase) => {
    const current = record({
      content: "first draft, then more",
      updatedAt: T3,
      baseUpdatedAt: base,
      conflictServer: apiNote({ content: "theirs" }),
    });
    const folded = applyPushResponse(current, pushed, apiNote({ updatedAt: stamp }));
    expect(folded).toMatchObject({
      content: "first draft, then more",
      updatedAt: T3,
      dirty: true,
      baseUpdatedAt: expectedBase,
      conflictServer: null,
    });
  });

  it("the answer to a trash write confirms only a record still in the trash (undone meanwhile: still to send)", () => {
    const row = apiNote({ updatedAt: T2, trashed: true });
    const trashing = { ...pushed, trashed: true };
    expect(applyPushResponse(record({ trashed: true }), trashing, row)).toMatchObject({ dirty: false, trashed: true });
    expect(applyPushResponse(record({ trashed: false }), trashing, row)).toMatchObject({ dirty: true, trashed: false, baseUpdatedAt: T2 });
  });

  it("an answer without a stamp confirms the text at the record's own stamp", () => {
    const { updatedAt: _none, ...row } = apiNote();
    expect(applyPushResponse(record({ updatedAt: T2 }), pushed, row)).toMatchObject({
      dirty: false,
      baseUpdatedAt: T2,
      updatedAt: T2,
    });
  });

  it("a late answer older than the base never marks the record clean", () => {
    // Pushes of "first draft" (T1) and of other text (T2) crossed; the user then
    // typed the first text back. The server holds the T2 text, so this is dirty.
    const current = record({ baseUpdatedAt: T2, updatedAt: T3 });
    expect(applyPushResponse(current, pushed, apiNote({ updatedAt: T1 }))).toMatchObject({
      dirty: true,
      baseUpdatedAt: T2,
      updatedAt: T3,
    });
  });

  it.each([
    ["the pushed text", {}],
    ["newer text", { content: "typed while offline" }],
  ])("an answer for a write the outbox queued keeps %s dirty with its base", (_name, over) => {
    const conflict = apiNote({ content: "theirs", updatedAt: T2 });
    const current = record({ ...over, dirty: false, baseUpdatedAt: T1, conflictServer: conflict });
    const row = syntheticRow(current.id, pushed, T3);
    expect(applyPushResponse(current, pushed, row)).toEqual({ ...current, dirty: true });
  });

  it("recognises a queued answer that came back through the encrypting client", async () => {
    const dek = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
    // Below the encrypting client the outbox echoes the (encrypted) patch.
    const offline = { update: async (id: string, patch: Partial<ApiNote>) => syntheticRow(id, patch) };
    const answer = await withEncryption(offline as unknown as NotesApi, dek).update("note-1-abc123", pushed);
    expect(answer.content).toBe(pushed.content);
    const current = record({ dirty: false, baseUpdatedAt: T1 });
    expect(applyPushResponse(current, pushed, answer)).toMatchObject({ dirty: true, baseUpdatedAt: T1 });
  });
});
