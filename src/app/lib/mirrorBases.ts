// What the mirror last put in each file of a notes folder: the digest of that
// text (the base another editor's save is judged against) and the file's
// modification time just after. Kept on the device in IndexedDB, beside the
// vault, not in the folder: a note's new text then costs the folder one file
// write, not that file plus the index.

export interface MirrorBase {
  digest: string;
  /** Epoch milliseconds just after the mirror wrote or checked the file; null when unknown. */
  mtime: number | null;
}

export interface MirrorBaseStore {
  /** File name → base, for every file of the folder the store knows. */
  load(folder: string): Promise<Map<string, MirrorBase>>;
  /** Records new bases (null: the file has none any more). */
  save(folder: string, changes: ReadonlyMap<string, MirrorBase | null>): Promise<void>;
}

const DB_NAME = "tindral-mirror-bases";
const STORE = "bases";
const FOLDER_INDEX = "folder";

interface StoredBase extends MirrorBase {
  key: string;
  folder: string;
  name: string;
}

const keyOf = (folder: string, name: string) => `${folder}\u0000${name}`;

function open(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DB_NAME, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) {
        db.createObjectStore(STORE, { keyPath: "key" }).createIndex(FOLDER_INDEX, FOLDER_INDEX, { unique: false });
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error("cannot open the mirror's bases"));
  });
}

/** Runs `work` in one transaction and resolves once it committed; the database is closed either way. */
async function inTransaction<T>(
  factory: IDBFactory,
  mode: IDBTransactionMode,
  work: (store: IDBObjectStore) => IDBRequest | void,
): Promise<T | undefined> {
  const db = await open(factory);
  try {
    return await new Promise<T | undefined>((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      let request: IDBRequest | void;
      tx.oncomplete = () => resolve(request ? (request.result as T) : undefined);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error ?? new Error("aborted"));
      request = work(tx.objectStore(STORE));
    });
  } finally {
    db.close();
  }
}

/**
 * The store in IndexedDB. `factory` finds the database factory when an
 * operation starts (the window's by default); with none, nothing is kept and
 * every file is judged by its times, as with an older index.
 */
export function idbMirrorBases(factory: () => IDBFactory | undefined = () => globalThis.indexedDB): MirrorBaseStore {
  return {
    async load(folder) {
      const idb = factory();
      if (!idb) return new Map();
      const rows =
        (await inTransaction<StoredBase[]>(idb, "readonly", (store) => store.index(FOLDER_INDEX).getAll(folder))) ?? [];
      return new Map(rows.map((row) => [row.name, { digest: row.digest, mtime: row.mtime ?? null }]));
    },
    async save(folder, changes) {
      const idb = factory();
      if (!idb || changes.size === 0) return;
      await inTransaction(idb, "readwrite", (store) => {
        for (const [name, base] of changes) {
          if (base) store.put({ key: keyOf(folder, name), folder, name, digest: base.digest, mtime: base.mtime } satisfies StoredBase);
          else store.delete(keyOf(folder, name));
        }
      });
    },
  };
}

/** A store in memory: a page without IndexedDB, and tests. */
export function memoryMirrorBases(): MirrorBaseStore {
  const folders = new Map<string, Map<string, MirrorBase>>();
  return {
    async load(folder) {
      return new Map(folders.get(folder));
    },
    async save(folder, changes) {
      const kept = folders.get(folder) ?? new Map<string, MirrorBase>();
      for (const [name, base] of changes) {
        if (base) kept.set(name, base);
        else kept.delete(name);
      }
      folders.set(folder, kept);
    },
  };
}
