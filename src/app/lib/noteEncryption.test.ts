import { describe, expect, it } from "vitest";
import { encryptField, isEncrypted, UNDECRYPTABLE_TEXT } from "./crypto";
import type { ApiNote } from "./note";
import { createLocalNotesApi, type NotesApi } from "./notesApi";
import { decryptRows, migratePlaintextNotes, withEncryption } from "./noteEncryption";
import { isQueuedRow, syntheticRow } from "./outbox";
import { memoryStorage } from "./testing/memoryStorage";

const newDek = () => crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
// The browser-storage store stands in for the backend: it keeps what it is sent.
const backend = () => createLocalNotesApi(memoryStorage());

describe("withEncryption", () => {
  it("stores titles and bodies encrypted, everything else in clear, and reads them back in plain text", async () => {
    const raw = backend();
    const api = withEncryption(raw, await newDek());
    const answer = await api.create({ id: "n1", title: "Diary", content: "Dear diary", category: "Drafts", author: "Ann" });
    expect(answer).toMatchObject({ title: "Diary", content: "Dear diary" });
    const [stored] = await raw.list();
    expect([isEncrypted(stored.title), isEncrypted(stored.content)]).toEqual([true, true]);
    expect(stored).toMatchObject({ category: "Drafts", author: "Ann" });
    expect((await api.list())[0]).toMatchObject({ title: "Diary", content: "Dear diary" });
  });

  it("leaves absent fields absent in a patch", async () => {
    const sent: unknown[] = [];
    const spy: NotesApi = { ...backend(), update: async (id, patch) => (sent.push(patch), { id } as ApiNote) };
    await withEncryption(spy, await newDek()).update("n1", { trashed: true });
    expect(sent).toEqual([{ trashed: true }]);
  });

  it("keeps the queued marker of a synthetic answer, so the vault can keep the note dirty", async () => {
    const queueing: NotesApi = { ...backend(), update: async (id, patch) => syntheticRow(id, patch) };
    const answer = await withEncryption(queueing, await newDek()).update("n1", { title: "T" });
    expect(isQueuedRow(answer)).toBe(true);
    expect(answer.title).toBe("T");
  });
});

describe("decryptRows", () => {
  it("decrypts each row on its own: plain rows pass, a row under another key shows the marker", async () => {
    const dek = await newDek();
    const rows = [
      { id: "a", title: await encryptField("A", dek), content: await encryptField("body", dek) },
      { id: "b", title: "plain", content: "" },
      { id: "c", title: await encryptField("C", await newDek()), content: "" },
    ] as ApiNote[];
    expect((await decryptRows(rows, dek)).map((r) => [r.title, r.content])).toEqual([
      ["A", "body"],
      ["plain", ""],
      [UNDECRYPTABLE_TEXT, ""],
    ]);
  });
});

describe("migratePlaintextNotes", () => {
  it("re-saves rows with plain text and skips the rest", async () => {
    const dek = await newDek();
    const raw = backend();
    const encBody = await encryptField("secret body", dek);
    const encTitle = await encryptField("secret title", dek);
    const seed: [string, string, string][] = [
      ["plain-title", "Plain title", encBody],
      ["plain-both", "Plain", "plain body"],
      ["empty-title", "", encBody],
      ["all-empty", "", ""],
      ["all-encrypted", encTitle, encBody],
    ];
    for (const [id, title, content] of seed) await raw.update(id, { title, content });
    const encrypting = withEncryption(raw, dek);

    expect(await migratePlaintextNotes(raw, encrypting)).toBe(2);

    const after = new Map((await raw.list()).map((r) => [r.id, r]));
    expect(after.get("empty-title")!.content).toBe(encBody); // untouched
    for (const r of after.values()) {
      for (const v of [r.title, r.content]) expect(v === "" || isEncrypted(v)).toBe(true);
    }
    const plain = new Map((await encrypting.list()).map((r) => [r.id, r]));
    expect(plain.get("plain-title")).toMatchObject({ title: "Plain title", content: "secret body" }); // not encrypted twice
    expect(plain.get("plain-both")).toMatchObject({ title: "Plain", content: "plain body" });
    expect(await migratePlaintextNotes(raw, encrypting)).toBe(0);
  });
});
