import { afterEach, describe, expect, it, vi } from "vitest";
import { createKeyMaterial, encryptField, decryptField, unlockDEK, type KeyRecord } from "./crypto";
import { createKeyManager } from "./keyManager";
import { createKeysApi, type KeysApi } from "./notesApi";
import { fakeFetch, html, json, type Answer } from "./testing/fakeFetch";
import { memoryStorage } from "./testing/memoryStorage";

const USER = "user_2abc";

function memoryKeys(initial: KeyRecord | null = null, failPut = false) {
  let stored = initial;
  const puts: KeyRecord[] = [];
  const api: KeysApi = {
    get: async () => stored,
    put: async (record) => {
      if (failPut) throw new Error("Request failed (503)");
      puts.push(record);
      stored = record;
    },
  };
  return { api, puts, current: () => stored };
}

afterEach(() => vi.restoreAllMocks());

describe("key manager start", () => {
  it.each<[string, Answer, string, number]>([
    ["a new account (404) gets a key", json(404, { error: "not found" }), "unlocked", 1],
    ["a 500 never creates a key", json(500, { error: "x" }), "error", 0],
    ["a proxy's page never creates a key", html(200), "error", 0],
    ["a null record never creates a key", json(200, null), "error", 0],
    ["no connection never creates a key", new TypeError("fetch failed"), "error", 0],
  ])("%s", async (_, answer, status, puts) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const f = fakeFetch((c) => (c.method === "PUT" ? json(200, {}) : answer));
    const keysApi = createKeysApi(async () => "tok", { fetchImpl: f.impl, fallback: false, storage: null });
    const m = createKeyManager({ keysApi, userKey: USER, storage: memoryStorage() });
    await m.start();
    expect(m.getState().status).toBe(status);
    expect(f.calls.filter((c) => c.method === "PUT")).toHaveLength(puts);
    if (status === "error") {
      expect(console.error).toHaveBeenCalledWith("Could not load encryption keys — not overwriting existing keys.", expect.anything());
    }
  });

  it("stores a new account's record with 600000 iterations, unwrappable with the user id", async () => {
    const keys = memoryKeys();
    const m = createKeyManager({ keysApi: keys.api, userKey: USER, storage: memoryStorage() });
    await m.start();
    expect(keys.puts).toHaveLength(1);
    expect(keys.puts[0].iterations).toBe(600000);
    const field = await encryptField("x", m.getState().dek!);
    expect(await decryptField(field, (await unlockDEK(USER, keys.puts[0]))!)).toBe("x");
  });

  it("unlocks a record wrapped under the user id without a prompt, and a reload reuses the cached key", async () => {
    const { record } = await createKeyMaterial(USER);
    const storage = memoryStorage();
    const first = createKeyManager({ keysApi: memoryKeys(record).api, userKey: USER, storage });
    await first.start();
    expect(first.getState().status).toBe("unlocked");

    const derive = vi.spyOn(globalThis.crypto.subtle, "deriveKey");
    const reload = createKeyManager({ keysApi: memoryKeys(record).api, userKey: USER, storage });
    await reload.start();
    expect(reload.getState().status).toBe("unlocked");
    expect(derive).not.toHaveBeenCalled();
  });

  it("does not create a key once disposed (the user changed while the fetch ran)", async () => {
    let answer!: (r: KeyRecord | null) => void;
    const put = vi.fn();
    const m = createKeyManager({
      keysApi: { get: () => new Promise((r) => (answer = r)), put },
      userKey: USER,
      storage: memoryStorage(),
    });
    const started = m.start();
    m.dispose();
    answer(null);
    await started;
    expect(put).not.toHaveBeenCalled();
  });
});

describe("passphrase records", () => {
  const passphraseSetup = async (failPut = false) => {
    const material = await createKeyMaterial("correct horse");
    const keys = memoryKeys(material.record, failPut);
    const m = createKeyManager({ keysApi: keys.api, userKey: USER, storage: memoryStorage() });
    await m.start();
    return { keys, m, material };
  };

  it("start locked; a wrong passphrase fails; the right one unlocks and links the key to the account", async () => {
    const { keys, m, material } = await passphraseSetup();
    expect(m.getState().status).toBe("locked");
    expect(await m.unlock("wrong")).toBe(false);
    expect(m.getState().status).toBe("locked");
    expect(keys.puts).toHaveLength(0);

    expect(await m.unlock("correct horse")).toBe(true);
    expect(m.getState().status).toBe("unlocked");
    expect(keys.puts).toHaveLength(1);
    const byUser = await unlockDEK(USER, keys.puts[0]);
    const field = await encryptField("old note", material.dek);
    expect(await decryptField(field, byUser!)).toBe("old note"); // same DEK

    const nextSignIn = createKeyManager({ keysApi: keys.api, userKey: USER, storage: memoryStorage() });
    await nextSignIn.start();
    expect(nextSignIn.getState().status).toBe("unlocked");
  });

  it("stays unlocked when storing the re-wrapped record fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { m } = await passphraseSetup(true);
    expect(await m.unlock("correct horse")).toBe(true);
    expect(m.getState().status).toBe("unlocked");
    expect(error).toHaveBeenCalledWith(
      "Passphrase unlock succeeded but re-wrap under account key failed; will retry next unlock.",
      expect.anything(),
    );
  });

  it("unlock without a loaded record is false", async () => {
    const m = createKeyManager({ keysApi: memoryKeys().api, userKey: USER, storage: memoryStorage() });
    expect(await m.unlock("anything")).toBe(false);
  });
});

describe("reset", () => {
  it("replaces a passphrase record with a fresh key under the user id", async () => {
    const material = await createKeyMaterial("forgotten");
    const keys = memoryKeys(material.record);
    const storage = memoryStorage();
    const m = createKeyManager({ keysApi: keys.api, userKey: USER, storage });
    const seen: string[] = [];
    m.subscribe((s) => seen.push(s.status));
    await m.start();
    await m.reset();
    expect(seen).toEqual(["loading", "locked", "unlocked"]);
    expect(await unlockDEK(USER, keys.current()!)).not.toBeNull();
  });

  it("ends in error when the new record cannot be stored", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const m = createKeyManager({ keysApi: memoryKeys(null, true).api, userKey: USER, storage: memoryStorage() });
    await m.reset();
    expect(m.getState().status).toBe("error");
    expect(error).toHaveBeenCalledWith("Reset failed to create a fresh key.", expect.anything());
  });
});
