// Envelope encryption of note fields. One random data key (DEK) per user
// encrypts every title and body; the DEK is stored on the backend wrapped
// under a key derived from a secret (the user id, or an older passphrase).
// A wrong secret fails the unwrap's authentication tag: that is the check.

import { sessionStore, type KeyValueStorage } from "./webStorage";

export const ENC_PREFIX = "enc:v1:";
export const PBKDF2_ITERATIONS = 600000;
export const SALT_BYTES = 16;
export const IV_BYTES = 12;
/** Shown in place of a field that does not decrypt, so one bad row never empties the list. */
export const UNDECRYPTABLE_TEXT = "⚠ Unable to decrypt";
export const DEK_CACHE_PREFIX = "tdl-dek-v1:";

/** The wrapped data key as the backend stores it. */
export interface KeyRecord {
  /** base64 of the 16-byte salt */
  salt: string;
  /** base64 of the 12-byte IV that wrapped the DEK */
  iv: string;
  /** base64 of the 48-byte wrapped DEK (32 key bytes and the tag) */
  wrappedDek: string;
  /** PBKDF2 iterations; unlocking uses the record's own value */
  iterations: number;
}

export interface KeyMaterial {
  dek: CryptoKey;
  record: KeyRecord;
}

function webCrypto(): Crypto {
  const c = globalThis.crypto;
  if (!c?.subtle || typeof c.getRandomValues !== "function") {
    throw new Error("Web Crypto API is unavailable in this environment");
  }
  return c;
}

function subtle(): SubtleCrypto {
  return webCrypto().subtle;
}

function randomBytes(length: number): Uint8Array<ArrayBuffer> {
  return webCrypto().getRandomValues(new Uint8Array(length));
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return btoa(binary);
}

/** Throws on text that is not base64. */
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function deriveKek(secret: string, salt: Uint8Array<ArrayBuffer>, iterations: number): Promise<CryptoKey> {
  const s = subtle();
  const base = await s.importKey("raw", new TextEncoder().encode(secret), "PBKDF2", false, ["deriveKey"]);
  return s.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt, iterations },
    base,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

function importDek(raw: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  return subtle().importKey("raw", raw, { name: "AES-GCM" }, true, ["encrypt", "decrypt"]);
}

async function wrapDek(dek: CryptoKey, secret: string): Promise<KeyRecord> {
  const salt = randomBytes(SALT_BYTES);
  const iv = randomBytes(IV_BYTES);
  const kek = await deriveKek(secret, salt, PBKDF2_ITERATIONS);
  const raw = new Uint8Array(await subtle().exportKey("raw", dek));
  const wrapped = new Uint8Array(await subtle().encrypt({ name: "AES-GCM", iv }, kek, raw));
  return {
    salt: bytesToBase64(salt),
    iv: bytesToBase64(iv),
    wrappedDek: bytesToBase64(wrapped),
    iterations: PBKDF2_ITERATIONS,
  };
}

/** A new random DEK and its record wrapped under the secret. */
export async function createKeyMaterial(secret: string): Promise<KeyMaterial> {
  const dek = await subtle().generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
  return { dek, record: await wrapDek(dek, secret) };
}

/** The DEK of the record, or null when the secret is wrong or the record is corrupt. */
export async function unlockDEK(secret: string, record: KeyRecord): Promise<CryptoKey | null> {
  try {
    const kek = await deriveKek(secret, base64ToBytes(record.salt), record.iterations);
    const raw = await subtle().decrypt({ name: "AES-GCM", iv: base64ToBytes(record.iv) }, kek, base64ToBytes(record.wrappedDek));
    return await importDek(new Uint8Array(raw));
  } catch {
    return null;
  }
}

/** A new record (fresh salt and IV) holding the same DEK under another secret. */
export function rewrapDEK(dek: CryptoKey, secret: string): Promise<KeyRecord> {
  return wrapDek(dek, secret);
}

export function isEncrypted(value: unknown): value is string {
  return typeof value === "string" && value.startsWith(ENC_PREFIX);
}

/** "enc:v1:{iv}:{ciphertext}"; empty and already encrypted values pass unchanged. */
export async function encryptField(text: string, dek: CryptoKey): Promise<string> {
  if (text === "" || isEncrypted(text)) return text;
  const iv = randomBytes(IV_BYTES);
  const cipher = await subtle().encrypt({ name: "AES-GCM", iv }, dek, new TextEncoder().encode(text));
  return `${ENC_PREFIX}${bytesToBase64(iv)}:${bytesToBase64(new Uint8Array(cipher))}`;
}

/**
 * Plain values (rows from before encryption) and malformed prefixed values
 * pass unchanged; a value that fails to decrypt becomes UNDECRYPTABLE_TEXT.
 */
export async function decryptField(value: string, dek: CryptoKey): Promise<string> {
  if (!isEncrypted(value)) return value;
  const rest = value.slice(ENC_PREFIX.length);
  const colon = rest.indexOf(":");
  if (colon <= 0 || colon === rest.length - 1) return value;
  try {
    const iv = base64ToBytes(rest.slice(0, colon));
    const cipher = base64ToBytes(rest.slice(colon + 1));
    const plain = await subtle().decrypt({ name: "AES-GCM", iv }, dek, cipher);
    return new TextDecoder().decode(plain);
  } catch {
    return UNDECRYPTABLE_TEXT;
  }
}

// Cached DEK: session storage only (it lives as long as the window), keyed by
// user so switching accounts never reuses another account's key. Storage
// failures are ignored; a failed load yields null.

export async function cacheDEK(userKey: string, dek: CryptoKey, storage = sessionStore()): Promise<void> {
  try {
    const raw = new Uint8Array(await subtle().exportKey("raw", dek));
    storage?.setItem(DEK_CACHE_PREFIX + userKey, bytesToBase64(raw));
  } catch {
    // best effort
  }
}

export async function loadCachedDEK(userKey: string, storage = sessionStore()): Promise<CryptoKey | null> {
  try {
    const stored = storage?.getItem(DEK_CACHE_PREFIX + userKey);
    if (!stored) return null;
    const raw = base64ToBytes(stored);
    return raw.length === 32 ? await importDek(raw) : null;
  } catch {
    return null;
  }
}

export function clearCachedDEK(userKey: string, storage: KeyValueStorage | null = sessionStore()): void {
  try {
    storage?.removeItem(DEK_CACHE_PREFIX + userKey);
  } catch {
    // best effort
  }
}
