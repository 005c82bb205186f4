import { afterEach, describe, expect, it, vi } from "vitest";
import {
  base64ToBytes,
  cacheDEK,
  clearCachedDEK,
  createKeyMaterial,
  decryptField,
  DEK_CACHE_PREFIX,
  encryptField,
  isEncrypted,
  loadCachedDEK,
  PBKDF2_ITERATIONS,
  rewrapDEK,
  UNDECRYPTABLE_TEXT,
  unlockDEK,
} from "./crypto";
import { memoryStorage } from "./testing/memoryStorage";

const newDek = () =>
  crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);

afterEach(() => vi.unstubAllGlobals());

describe("encrypted fields", () => {
  it('writes "enc:v1:{iv}:{ciphertext}" with a 12-byte IV and the 16-byte tag, and reads it back', async () => {
    const dek = await newDek();
    const text = "Grüße — 日本語 ✨";
    const value = await encryptField(text, dek);
    const m = /^enc:v1:([A-Za-z0-9+/]{16}):([A-Za-z0-9+/]+=*)$/.exec(value);
    expect(m).not.toBeNull();
    expect(base64ToBytes(m![1]).length).toBe(12);
    expect(base64ToBytes(m![2]).length).toBe(new TextEncoder().encode(text).length + 16);
    expect(await decryptField(value, dek)).toBe(text);
  });

  it("gives every value its own IV under one key", async () => {
    const dek = await newDek();
    const values = await Promise.all(Array.from({ length: 10 }, () => encryptField("same text", dek)));
    expect(new Set(values.map((v) => v.split(":")[2])).size).toBe(10);
  });

  it.each([
    ["the empty string stays empty", ""],
    ["an encrypted value is not encrypted again", "enc:v1:AAAAAAAAAAAAAAAA:AAAA"],
  ])("encrypt: %s", async (_, value) => {
    expect(await encryptField(value, await newDek())).toBe(value);
  });

  it.each([
    ["a plain value passes unchanged", "plain words", "plain words"],
    ["a prefixed value without its parts passes unchanged", "enc:v1:", "enc:v1:"],
    ["a prefixed value without ciphertext passes unchanged", "enc:v1:AAAAAAAAAAAAAAAA:", "enc:v1:AAAAAAAAAAAAAAAA:"],
    ["a prefixed value without IV passes unchanged", "enc:v1::AAAA", "enc:v1::AAAA"],
    ["broken base64 becomes the marker", "enc:v1:!!!!:????", UNDECRYPTABLE_TEXT],
    ["a too short ciphertext becomes the marker", "enc:v1:AAAAAAAAAAAAAAAA:AAAA", UNDECRYPTABLE_TEXT],
  ])("decrypt: %s", async (_, value, expected) => {
    expect(await decryptField(value, await newDek())).toBe(expected);
  });

  it("turns a value made under another key into the marker", async () => {
    const value = await encryptField("secret", await newDek());
    expect(await decryptField(value, await newDek())).toBe(UNDECRYPTABLE_TEXT);
  });

  it("tells encrypted values apart by their prefix only", () => {
    expect([isEncrypted("enc:v1:x"), isEncrypted("enc:v2:x"), isEncrypted(""), isEncrypted(null)]).toEqual([
      true,
      false,
      false,
      false,
    ]);
  });

  it("fails clearly where there is no Web Crypto", async () => {
    const dek = await newDek();
    vi.stubGlobal("crypto", {});
    await expect(encryptField("x", dek)).rejects.toThrow("Web Crypto API is unavailable in this environment");
  });
});

describe("key records", () => {
  it("wraps a new DEK under the secret with 600000 iterations and unwraps it only with that secret", async () => {
    const { dek, record } = await createKeyMaterial("user_123");
    expect(record.iterations).toBe(PBKDF2_ITERATIONS);
    expect(PBKDF2_ITERATIONS).toBe(600000);
    expect([record.salt, record.iv, record.wrappedDek].map((v) => base64ToBytes(v).length)).toEqual([16, 12, 48]);

    const field = await encryptField("hello", dek);
    const unwrapped = await unlockDEK("user_123", record);
    expect(await decryptField(field, unwrapped!)).toBe("hello");
    expect(await unlockDEK("user_124", record)).toBeNull();
  });

  it.each([
    ["salt", { salt: "not base64!" }],
    ["wrapped key", { wrappedDek: "AAAA" }],
    ["iteration count", { iterations: 0 }],
  ])("answers null for a record with a corrupt %s", async (_, damage) => {
    const { record } = await createKeyMaterial("s");
    expect(await unlockDEK("s", { ...record, ...damage })).toBeNull();
  });

  it("re-wraps the same DEK under a new secret with a fresh salt and IV", async () => {
    const { dek, record } = await createKeyMaterial("old passphrase");
    const next = await rewrapDEK(dek, "user_1");
    expect(next.salt).not.toBe(record.salt);
    expect(next.iv).not.toBe(record.iv);
    expect(next.iterations).toBe(600000);
    const field = await encryptField("body", dek);
    expect(await decryptField(field, (await unlockDEK("user_1", next))!)).toBe("body");
  });
});

describe("cached data key", () => {
  it("is kept per user and can be cleared", async () => {
    const storage = memoryStorage();
    const dek = await newDek();
    await cacheDEK("u1", dek, storage);
    expect(storage.keys()).toEqual([`${DEK_CACHE_PREFIX}u1`]);
    const field = await encryptField("x", dek);
    expect(await decryptField(field, (await loadCachedDEK("u1", storage))!)).toBe("x");
    expect(await loadCachedDEK("u2", storage)).toBeNull();
    clearCachedDEK("u1", storage);
    expect(await loadCachedDEK("u1", storage)).toBeNull();
  });

  it.each([
    ["no storage", null],
    ["garbage", "%%%"],
    ["a key of the wrong size", "AAAA"],
  ])("loads nothing from %s", async (_, stored) => {
    const storage = memoryStorage();
    if (stored !== null) storage.setItem(`${DEK_CACHE_PREFIX}u`, stored);
    expect(await loadCachedDEK("u", stored === null ? null : storage)).toBeNull();
  });

  it("ignores a storage that throws", async () => {
    const throwing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    await expect(cacheDEK("u", await newDek(), throwing)).resolves.toBeUndefined();
    await expect(loadCachedDEK("u", throwing)).resolves.toBeNull();
    expect(() => clearCachedDEK("u", throwing)).not.toThrow();
  });
});
