// The encrypting notes client: titles and bodies are encrypted on the way out
// and decrypted on the way in, so everything above it sees plain text and
// everything below it (the outbox, the backend) sees only ciphertext.

import { decryptField, encryptField, isEncrypted } from "./crypto";
import type { ApiNote } from "./note";
import type { NotesApi } from "./notesApi";

async function decryptRow<T extends Partial<ApiNote>>(row: T, dek: CryptoKey): Promise<T> {
  if (!row) return row;
  const out = { ...row };
  if (typeof row.title === "string") out.title = await decryptField(row.title, dek);
  if (typeof row.content === "string") out.content = await decryptField(row.content, dek);
  return out;
}

async function encryptData<T extends { title?: string; content?: string }>(data: T, dek: CryptoKey): Promise<T> {
  const out = { ...data };
  if (typeof data.title === "string") out.title = await encryptField(data.title, dek);
  if (typeof data.content === "string") out.content = await encryptField(data.content, dek);
  return out;
}

/** Decrypts rows read elsewhere (the list cache, a raw list). */
export function decryptRows(rows: ApiNote[], dek: CryptoKey): Promise<ApiNote[]> {
  return Promise.all(rows.map((row) => decryptRow(row, dek)));
}

export function withEncryption(api: NotesApi, dek: CryptoKey): NotesApi {
  return {
    list: async () => decryptRows(await api.list(), dek),
    create: async (data) => decryptRow(await api.create(await encryptData(data, dek)), dek),
    update: async (id, patch) => decryptRow(await api.update(id, await encryptData(patch, dek)), dek),
    remove: (id) => api.remove(id),
  };
}

function storedEncrypted(row: ApiNote): boolean {
  const fields = [row.title, row.content].filter((v) => typeof v === "string" && v !== "");
  return fields.every(isEncrypted); // also true for a row whose title and body are both empty
}

/**
 * Re-saves, through the encrypting client, every row the backend still holds
 * in plain text. Values already encrypted pass through the wrapper unchanged.
 * Returns how many rows were re-saved.
 */
export async function migratePlaintextNotes(raw: NotesApi, encrypting: NotesApi): Promise<number> {
  let count = 0;
  for (const row of await raw.list()) {
    if (storedEncrypted(row)) continue;
    await encrypting.update(row.id, { title: row.title ?? "", content: row.content ?? "" });
    count++;
  }
  return count;
}
