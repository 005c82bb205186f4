// The notes client, the encrypting wrapper and the key manager against the
// real notes service on loopback. The service binary comes from
// TINDRAL_SERVER_BIN (default build/bin/tindral-server); without it this test
// fails, it does not skip.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rewrapDEK, unlockDEK, type KeyRecord } from "./crypto";
import { createKeyManager } from "./keyManager";
import { newNoteId } from "./note";
import { createKeysApi, createNotesApi } from "./notesApi";
import { withEncryption } from "./noteEncryption";
import { isOwnStamp } from "./ownWrites";
import { memoryStorage } from "./testing/memoryStorage";

const SERVER_BIN = resolve(process.env.TINDRAL_SERVER_BIN ?? "build/bin/tindral-server");
const EMAIL = "alice@example.com";
const PASSWORD = "correct horse battery staple";

let dataDir = "";
let server: ChildProcess | null = null;
let origin = "";
let userId = "";
let token = { value: "", at: 0 };

function cli(...args: string[]): string {
  return execFileSync(SERVER_BIN, ["--data", dataDir, ...args], { encoding: "utf8", timeout: 15000 }).trim();
}

/** A fresh bearer token whenever the last one is older than 20 s (they live about 60 s). */
async function getToken(): Promise<string> {
  if (Date.now() - token.at > 20000) token = { value: cli("token", EMAIL), at: Date.now() };
  return token.value;
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => done(port));
    });
  });
}

async function waitUntilServing(deadline: number): Promise<void> {
  for (;;) {
    if (server?.exitCode !== null) throw new Error(`tindral-server exited with code ${server?.exitCode}`);
    try {
      await fetch(`${origin}/api/notes`);
      return;
    } catch {
      if (Date.now() > deadline) throw new Error(`tindral-server did not answer on ${origin}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

/** The rows exactly as the service stores them, read without any client code. */
async function storedRows(): Promise<Record<string, unknown>[]> {
  const res = await fetch(`${origin}/api/notes`, { headers: { Authorization: `Bearer ${await getToken()}` } });
  expect(res.status).toBe(200);
  return res.json();
}

async function storedKey(): Promise<Response> {
  return fetch(`${origin}/api/keys`, { headers: { Authorization: `Bearer ${await getToken()}` } });
}

const clientOptions = () => ({ baseUrl: origin, fallback: false, storage: null });

beforeAll(async () => {
  if (!existsSync(SERVER_BIN)) {
    throw new Error(
      `tindral-server binary not found at ${SERVER_BIN}. Build it (cmake --build build --target tindral-server) ` +
        "or point TINDRAL_SERVER_BIN at it.",
    );
  }
  dataDir = mkdtempSync(join(tmpdir(), "tindral-notes-it-"));
  userId = cli("user", "add", EMAIL, PASSWORD, "--name", "Alice Example");
  expect(userId).not.toBe("");
  origin = `http://127.0.0.1:${await freePort()}`;
  server = spawn(SERVER_BIN, ["--data", dataDir, "--listen", origin.slice("http://".length)], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  await waitUntilServing(Date.now() + 15000);
}, 30000);

afterAll(async () => {
  if (server && server.exitCode === null) {
    const exited = new Promise((r) => server!.once("exit", r));
    server.kill("SIGTERM");
    await exited;
  }
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

describe("notes client, encryption and keys against tindral-server", () => {
  let dek: CryptoKey;
  const noteId = newNoteId();

  it("gives a new account a key record with 600000 iterations, wrapped under the user id", async () => {
    expect((await storedKey()).status).toBe(404);
    const session = memoryStorage();
    const manager = createKeyManager({ keysApi: createKeysApi(getToken, clientOptions()), userKey: userId, storage: session });
    await manager.start();
    expect(manager.getState().status).toBe("unlocked");
    dek = manager.getState().dek!;

    const res = await storedKey();
    expect(res.status).toBe(200);
    const record = (await res.json()) as KeyRecord;
    expect(record.iterations).toBe(600000);
    expect(await unlockDEK(userId, record)).not.toBeNull();
    expect(session.keys()).toEqual([`tdl-dek-v1:${userId}`]);
  });

  it("round-trips notes encrypted: the service holds only enc:v1 titles and bodies", async () => {
    const api = withEncryption(createNotesApi(getToken, clientOptions()), dek);
    const body = "Meet at **dawn**.\n\n- Grüße ✨\n- 日本語";
    const created = await api.create({ id: noteId, title: "Secret plan", content: body, category: "Drafts", author: "Alice Example" });
    expect(created).toMatchObject({ id: noteId, title: "Secret plan", content: body, category: "Drafts", trashed: false });
    expect(created.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(isOwnStamp(noteId, created.updatedAt)).toBe(true);

    const updated = await api.update(noteId, { title: "Secret plan", content: body + "\n\nMore.", category: "Drafts" });
    expect(updated.content).toBe(body + "\n\nMore.");
    expect(updated.updatedAt >= created.updatedAt).toBe(true);

    const ghostId = newNoteId();
    const upserted = await api.update(ghostId, { title: "Made by PATCH", content: "x" });
    expect(upserted).toMatchObject({ id: ghostId, title: "Made by PATCH" });
    await api.update(ghostId, { trashed: true });

    const rows = await storedRows();
    const row = rows.find((r) => r.id === noteId)!;
    expect(String(row.title)).toMatch(/^enc:v1:/);
    expect(String(row.content)).toMatch(/^enc:v1:/);
    expect(row).toMatchObject({ category: "Drafts", author: "Alice Example" });
    expect(rows.find((r) => r.id === ghostId)).toMatchObject({ trashed: true }); // the list returns trashed rows too
    expect(JSON.stringify(rows)).not.toContain("Secret plan");
  });

  it("lets a second device with a passphrase-wrapped record unlock once, then by account", async () => {
    const keysApi = createKeysApi(getToken, clientOptions());
    await keysApi.put(await rewrapDEK(dek, "old passphrase")); // as an earlier version stored it

    const device = createKeyManager({ keysApi, userKey: userId, storage: memoryStorage() });
    await device.start();
    expect(device.getState().status).toBe("locked");
    expect(await device.unlock("not it")).toBe(false);
    expect(await device.unlock("old passphrase")).toBe(true);

    const rows = await withEncryption(createNotesApi(getToken, clientOptions()), device.getState().dek!).list();
    expect(rows.find((r) => r.id === noteId)).toMatchObject({ title: "Secret plan", category: "Drafts" });

    const later = createKeyManager({ keysApi, userKey: userId, storage: memoryStorage() });
    await later.start();
    expect(later.getState().status).toBe("unlocked"); // re-wrapped under the user id
  });

  it("deletes a note: 204 reads as null and the row is gone; deleting it again is done too", async () => {
    const api = createNotesApi(getToken, clientOptions());
    expect(await api.remove(noteId)).toBeNull();
    expect((await storedRows()).some((r) => r.id === noteId)).toBe(false);
    // The service answers 404 for a row that is gone: the delete has nothing left to do.
    expect(await api.remove(noteId)).toBeNull();
  });

  it("lets the desktop origin call the API across origins", async () => {
    const res = await fetch(`${origin}/api/notes/x`, {
      method: "OPTIONS",
      headers: {
        Origin: "tindral-app://app",
        "Access-Control-Request-Method": "PATCH",
        "Access-Control-Request-Headers": "authorization,content-type",
      },
    });
    expect(res.headers.get("Access-Control-Allow-Origin")).toBe("tindral-app://app");
  });
});
