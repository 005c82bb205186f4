// A simulated desktop device for Node tests and the benchmark: its own
// IndexedDB (fake-indexeddb), its own notes folder in a real temporary
// folder, its own own-write stamps, engine, mirror and notes client. Several
// devices can share one notes service.

import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { IDBFactory } from "fake-indexeddb";
import { createConflictResolver } from "../conflicts";
import { createLocalFiles } from "../localFiles";
import { createMarkdownIntake, type PathMapStore } from "../openedFiles";
import { createNotesApi, type NotesApi, type TokenSource } from "../notesApi";
import { idbMirrorBases } from "../mirrorBases";
import { createNotesMirror } from "../notesMirror";
import { outboxFor, type Outbox } from "../outbox";
import { createSyncEngine, type VaultStore } from "../notesSync";
import { vaultDelete, vaultGet, vaultList, vaultPut, vaultPutMany } from "../notesVault";
import { createStampRegistry } from "../ownWrites";
import type { VaultNote } from "../vaultRecords";
import { SIM_DEVICE_HEADER } from "./memoryNotesServer";
import { createNodeFiles, type NodeFiles } from "./nodeFiles";

/**
 * The vault module over one particular IndexedDB. The vault reads the global
 * factory synchronously when an operation starts, so pointing the global at
 * this device's factory for the duration of the call binds the operation to
 * it, however many devices' operations are in flight.
 */
export function idbVaultOn(factory: IDBFactory): VaultStore {
  const on = <T>(run: () => Promise<T>): Promise<T> => {
    const g = globalThis as { indexedDB?: IDBFactory };
    const previous = g.indexedDB;
    g.indexedDB = factory;
    try {
      return run();
    } finally {
      g.indexedDB = previous;
    }
  };
  return {
    list: (scope) => on(() => vaultList(scope)),
    get: (scope, id) => on(() => vaultGet(scope, id)),
    put: (scope, note) => on(() => vaultPut(scope, note)),
    putMany: (scope, notes) => on(() => vaultPutMany(scope, notes)),
    delete: (scope, id) => on(() => vaultDelete(scope, id)),
  };
}

export interface SimClock {
  now(): number;
  advance(ms: number): void;
}

/** A clock that moves only when told to (plus one millisecond per reading, so stamps stay distinct). */
export function simClock(start: number): SimClock {
  let t = start;
  return {
    now: () => ++t,
    advance: (ms) => {
      t += ms;
    },
  };
}

export interface SimDeviceOptions {
  name: string;
  /** The vault scope: the signed-in user's id. */
  scope: string;
  root: string;
  clock: SimClock;
  baseUrl: string;
  fetch: typeof fetch;
  getToken: TokenSource;
  /** Key of the device's offline outbox; none means writes fail instead of queueing. */
  outboxScope?: string;
  /** Wraps the device's notes client, as the app wraps it with encryption. */
  wrapClient?: (api: NotesApi) => NotesApi;
}

export interface SimDevice {
  name: string;
  scope: string;
  folder: string;
  files: NodeFiles;
  vault: VaultStore;
  client: NotesApi;
  /** The offline outbox, when the device has one. */
  outbox: Outbox | null;
  online: boolean;
  engine: ReturnType<typeof createSyncEngine>;
  mirror: ReturnType<typeof createNotesMirror>;
  localFiles: ReturnType<typeof createLocalFiles>;
  resolveConflict: ReturnType<typeof createConflictResolver>;
  intake: ReturnType<typeof createMarkdownIntake>;
  /** Runs during a list call, after the server answered: the user typing during the pull. */
  duringPull: (() => Promise<void>) | null;
  /** The desktop rescan: promotion of folder files, then one cycle. */
  sync(): Promise<VaultNote[]>;
  /** Writes a file as another editor would, stamped with the clock. */
  writeExternally(name: string, text: string): Promise<void>;
}

export function createSimDevice(options: SimDeviceOptions): SimDevice {
  const { name, scope, clock } = options;
  const appDataDir = join(options.root, name, "data");
  const homeDir = join(options.root, name, "home");
  mkdirSync(appDataDir, { recursive: true });
  mkdirSync(homeDir, { recursive: true });
  const files = createNodeFiles({ appDataDir, homeDir, clock: clock.now });
  const source = () => files;
  const localFiles = createLocalFiles(source);
  const idb = new IDBFactory();
  const mirror = createNotesMirror({ source, folder: localFiles, now: clock.now, bases: idbMirrorBases(() => idb) });
  const stamps = createStampRegistry();
  const vault = idbVaultOn(idb);
  let pathMap: Record<string, string> = {};
  const paths: PathMapStore = { read: () => ({ ...pathMap }), write: (m) => void (pathMap = { ...m }) };

  const device = {} as SimDevice;
  const engine = createSyncEngine({
    vault,
    mirror,
    isOwnStamp: stamps.isOwnStamp,
    isOnline: () => device.online,
    now: clock.now,
  });

  // Own-write stamps are recorded where every write passes: the transport.
  const transport = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    if (!device.online) throw new TypeError("fetch failed");
    // The service's history names the device behind each write.
    const headers = new Headers(init.headers);
    headers.set(SIM_DEVICE_HEADER, name);
    const res = await options.fetch(input, { ...init, headers });
    const method = init.method ?? "GET";
    const carriesText = typeof init.body === "string" && /"(title|content)"\s*:/.test(init.body);
    if (res.ok && (method === "POST" || (method === "PATCH" && carriesText))) {
      const row = (await res.clone().json()) as { id?: string; updatedAt?: string } | null;
      stamps.recordPushedStamp(row?.id, row?.updatedAt);
    }
    return res;
  }) as typeof fetch;
  const plain = createNotesApi(options.getToken, {
    baseUrl: options.baseUrl,
    fetchImpl: transport,
    fallback: false,
    storage: null,
    outboxScope: options.outboxScope,
  });
  const client = options.wrapClient ? options.wrapClient(plain) : plain;

  // The client's own outbox, taken here with an equivalent sender so tests can drain it.
  const direct = createNotesApi(options.getToken, {
    baseUrl: options.baseUrl,
    fetchImpl: transport,
    fallback: false,
    storage: null,
  });
  const outbox =
    options.outboxScope && typeof window !== "undefined"
      ? outboxFor(options.outboxScope, { patch: (id, body) => direct.update(id, body), remove: (id) => direct.remove(id) })
      : null;

  const list = async () => {
    const rows = await client.list();
    const during = device.duringPull;
    if (during) {
      device.duringPull = null;
      await during();
    }
    return rows;
  };

  Object.assign(device, {
    name,
    scope,
    folder: join(appDataDir, "notes"),
    files,
    vault,
    client,
    outbox,
    online: true,
    engine,
    mirror,
    localFiles,
    resolveConflict: createConflictResolver(engine),
    intake: createMarkdownIntake({ engine, mirror, folder: localFiles, source, paths }),
    duringPull: null,
    async sync() {
      await device.intake.promoteLocalNotesToVault(scope);
      return engine.runSyncCycle(scope, list, client);
    },
    // The device's files stamp every write with the clock.
    writeExternally: (fileName: string, text: string) => files.writeTextFile(join(device.folder, fileName), text),
  } satisfies Partial<SimDevice>);
  return device;
}
