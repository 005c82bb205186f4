// The device's own copy of every note, in IndexedDB, partitioned by vault
// scope. Every operation opens the database, does its work in one
// transaction and closes it again; failures are logged and never reach the
// caller (a failed read is an empty list), so persistence never blocks typing.

import { asDirtyLocal, type VaultNote } from "./vaultRecords";

export const VAULT_DB_NAME = "tindral-notes-vault";
const DB_VERSION = 1;
const STORE = "notes";
const USER_INDEX = "userId";

/** The scope of notes captured while nobody has signed in on this device. */
export const DEVICE_VAULT_ID = "device";
/** Placeholder scope before the signed-in user's id is known; never synced. */
export const ANON_VAULT_ID = "anon";

interface StoredRecord extends VaultNote {
  key: string;
  userId: string;
}

function recordKey(scope: string, id: string): string {
  return `${scope}\u0000${id}`;
}

function toStored(scope: string, note: VaultNote): StoredRecord {
  return { ...note, key: recordKey(scope, note.id), userId: scope };
}

function fromStored(record: StoredRecord): VaultNote {
  const { key: _key, userId: _userId, ...note } = record;
  return note;
}

function openVault(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const factory = globalThis.indexedDB;
    if (!factory) {
      reject(new Error("IndexedDB unavailable"));
      return;
    }
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(VAULT_DB_NAME, DB_VERSION);
    } catch {
      reject(new Error("IDB open failed"));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) {
        db.createObjectStore(STORE, { keyPath: "key" }).createIndex(USER_INDEX, "userId", {
          unique: false,
        });
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      // Never hold up another window that opens a newer version.
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(new Error("IDB open failed"));
  });
}

/**
 * Runs `work` in one transaction and resolves with what it produced once the
 * transaction has committed; the database is closed either way.
 */
async function withStore<T>(
  mode: IDBTransactionMode,
  work: (store: IDBObjectStore, done: (value: T) => void) => void,
): Promise<T> {
  const db = await openVault();
  try {
    return await new Promise<T>((resolve, reject) => {
      const fail = (cause: unknown) => reject(new Error("IDB request failed", { cause }));
      let result: T;
      let tx: IDBTransaction;
      try {
        tx = db.transaction(STORE, mode);
      } catch (err) {
        fail(err);
        return;
      }
      tx.oncomplete = () => resolve(result);
      tx.onerror = () => fail(tx.error);
      tx.onabort = () => fail(tx.error);
      try {
        work(tx.objectStore(STORE), (value) => {
          result = value;
        });
      } catch (err) {
        fail(err); // the first rejection wins; aborting undoes what was queued
        tx.abort();
      }
    });
  } finally {
    db.close();
  }
}

async function quietly<T>(operation: string, fallback: T, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (err) {
    console.warn(`notes vault: ${operation} failed`, err);
    return fallback;
  }
}

function newestFirst(a: VaultNote, b: VaultNote): number {
  return a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;
}

/** Every record of the scope, trashed ones included, newest `updatedAt` first. */
export function vaultList(scope: string): Promise<VaultNote[]> {
  return quietly("list", [], () =>
    withStore<VaultNote[]>("readonly", (store, done) => {
      const request = store.index(USER_INDEX).getAll(scope);
      request.onsuccess = () =>
        done((request.result as StoredRecord[]).map(fromStored).sort(newestFirst));
    }),
  );
}

/** One record of the scope, or null when it is missing or the vault fails. */
export function vaultGet(scope: string, id: string): Promise<VaultNote | null> {
  return quietly("get", null, () =>
    withStore<VaultNote | null>("readonly", (store, done) => {
      const request = store.get(recordKey(scope, id));
      request.onsuccess = () => {
        const found = request.result as StoredRecord | undefined;
        done(found ? fromStored(found) : null);
      };
    }),
  );
}

export function vaultPut(scope: string, note: VaultNote): Promise<void> {
  return vaultPutMany(scope, [note]);
}

/** Inserts or replaces every record in one read-write transaction. */
export function vaultPutMany(scope: string, notes: readonly VaultNote[]): Promise<void> {
  if (notes.length === 0) return Promise.resolve();
  return quietly("put", undefined, () =>
    withStore<void>("readwrite", (store) => {
      for (const note of notes) store.put(toStored(scope, note));
    }),
  );
}

export function vaultDelete(scope: string, id: string): Promise<void> {
  return quietly("delete", undefined, () =>
    withStore<void>("readwrite", (store) => {
      store.delete(recordKey(scope, id));
    }),
  );
}

/** Deletes every record of the scope in one transaction. */
export function vaultClearUser(scope: string): Promise<void> {
  return quietly("clear", undefined, () =>
    withStore<void>("readwrite", (store) => {
      const request = store.index(USER_INDEX).getAllKeys(scope);
      request.onsuccess = () => {
        for (const key of request.result) store.delete(key);
      };
    }),
  );
}

/**
 * Moves the notes captured before sign-in into the user's scope as unsynced
 * local notes. A device note whose id the user's scope already holds is
 * discarded; the device scope ends empty. Reading, moving and clearing share
 * one transaction, so a failed write never clears the captured notes and a
 * note captured meanwhile is never deleted unmoved. Returns the number moved.
 */
export function claimDeviceVault(scope: string, deviceScope = DEVICE_VAULT_ID): Promise<number> {
  if (!scope || scope === deviceScope) return Promise.resolve(0);
  return quietly("claim", 0, () =>
    withStore<number>("readwrite", (store, done) => {
      const byUser = store.index(USER_INDEX);
      const capturedRequest = byUser.getAll(deviceScope);
      capturedRequest.onsuccess = () => {
        const captured = capturedRequest.result as StoredRecord[];
        if (captured.length === 0) return done(0);
        const ownedRequest = byUser.getAllKeys(scope);
        ownedRequest.onsuccess = () => {
          const owned = new Set(ownedRequest.result);
          let moved = 0;
          for (const record of captured) {
            const note = fromStored(record);
            if (!owned.has(recordKey(scope, note.id))) {
              store.put(toStored(scope, asDirtyLocal({ ...note, author: note.author || "Me" })));
              moved++;
            }
            store.delete(record.key);
          }
          done(moved);
        };
      };
    }),
  );
}
