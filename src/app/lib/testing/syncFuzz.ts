// A seeded random walk over several devices of one user sharing a notes
// service: users create, edit (also while a pull is in flight), trash,
// restore, delete for ever and resolve conflicts; another editor edits,
// rename-saves and deletes mirror files; devices go offline and online and
// sync, sometimes overlapping their own cycles. A removed file sends its
// note to the trash at the device's next cycle, or comes back when the note
// changed there since. After every step no text a
// user saved may be gone without a user's decision; at the end, once every
// device is online and has synced, vaults, service and folders must agree.

import { existsSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { MIRROR_INDEX, mirrorIndexNames, parseMirrorIndex } from "../mirrorIndex";
import { isoNow, type ApiNote } from "../note";
import { MIRROR_ECHO_GRACE_MS } from "../notesMirror";
import { vaultToApiNote, type VaultNote } from "../vaultRecords";
import type { SimClock, SimDevice } from "./syncDevice";

export interface FuzzTarget {
  clock: SimClock;
  device(name: string, outboxScope: string): SimDevice;
  serverRows(): Promise<ApiNote[]>;
  /** The service's writes of one note, when the target can tell. */
  history?(id: string): string[];
}

export interface FuzzOptions {
  seed: number;
  steps: number;
  devices: number;
  target: FuzzTarget;
  /**
   * Also send saves straight to the service as the editor does, not only from
   * sync cycles, based on the version the device last pulled.
   */
  livePushes?: boolean;
  /**
   * Let one device's cycle run while another device's requests are in flight,
   * so two devices can push on the same base; otherwise a device's requests
   * still interleave with its own cycles.
   */
  crossDeviceOverlap?: boolean;
  /** Also trace every file the devices write or remove in their notes folders. */
  traceFiles?: boolean;
  /** Keep every vault write with its caller, shown for a note a failure names. */
  traceVault?: boolean;
}

/** mulberry32: small, fast and good enough to pick steps. */
function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TITLES = ["Plan", "Plan 2", "Ideas", "Chapter 2", "a/b: c?", "Journal", "", "Ideas"];

export class FuzzFailure extends Error {}

export async function runSyncFuzz({
  seed,
  steps,
  devices: count,
  target,
  livePushes = false,
  crossDeviceOverlap = false,
  traceFiles = false,
  traceVault = false,
}: FuzzOptions): Promise<string[]> {
  const random = seededRandom(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)];
  const chance = (p: number) => random() < p;
  const trace: string[] = [];
  const log = (line: string) => trace.push(`${trace.length}: ${line}`);
  const fail = (why: string): never => {
    throw new FuzzFailure(`${why}\nseed ${seed}, trace:\n${trace.join("\n")}`);
  };

  const devices: SimDevice[] = [];
  for (let i = 0; i < count; i++) {
    devices.push(target.device(String.fromCharCode(65 + i), `fuzz-${seed}-${i}-${Date.now()}`));
  }
  if (traceFiles) for (const d of devices) traceFileWrites(d, log);
  // Texts written to a file while another editor's save to it was on its way, by path.
  const writtenMeanwhile = new Map<string, Set<string>>();
  for (const d of devices) {
    const write = d.files.writeTextFile;
    d.files.writeTextFile = async (path, text) => {
      await write(path, text);
      writtenMeanwhile.get(path)?.add(text);
    };
  }
  const vaultWrites: { id: string; content: string | null; line: string }[] = [];
  if (traceVault) {
    for (const d of devices) {
      traceVaultWrites(d, (id, content, line) => vaultWrites.push({ id, content, line: `after line ${trace.length - 1}: ${line}` }));
    }
  }
  const scope = devices[0].scope;
  const pending = new Set<Promise<unknown>>();
  const pendingOf = new Map<SimDevice, Set<Promise<unknown>>>(devices.map((d) => [d, new Set()]));
  const later = (label: string, work: Promise<unknown>, d: SimDevice) => {
    const p = work.catch((err) => log(`  (${label} failed: ${err instanceof Error ? err.message : String(err)})`));
    pending.add(p);
    pendingOf.get(d)!.add(p);
    void p.finally(() => {
      pending.delete(p);
      pendingOf.get(d)!.delete(p);
    });
  };
  /** Before a device syncs, the other devices' requests in flight land (unless overlap is asked for). */
  const othersSettled = async (d: SimDevice) => {
    if (crossDeviceOverlap) return;
    for (const other of devices) {
      if (other === d) continue;
      while (pendingOf.get(other)!.size > 0) await Promise.all([...pendingOf.get(other)!]);
    }
  };
  const settle = async () => {
    while (pending.size > 0) await Promise.all([...pending]);
    await Promise.all(devices.map((d) => d.mirror.whenIdle()));
  };

  // A user's save and the bookkeeping of its text happen under one lock with
  // the check, so the check never sees one without the other; sync cycles
  // run outside it and may interleave anywhere.
  let lock: Promise<unknown> = Promise.resolve();
  const locked = <T>(work: () => Promise<T>): Promise<T> => {
    const run = lock.then(work);
    lock = run.catch(() => undefined);
    return run;
  };

  /** Texts users saved, by text, with the note they were saved into. */
  const live = new Map<string, string>();
  let serial = 0;
  const newText = (device: SimDevice) => `[[${device.name}-${++serial}]] ${pick(["a line", "two words", "# Heading\n\nbody", "- item\n- item"])}`;
  // Texts another editor saved into a note's file that the folder check is
  // bound to take in (as an edit or as the note's conflict copy): until a
  // vault or the service holds one, the file must.
  const outside = new Map<string, { device: SimDevice; file: string; id: string }>();
  const release = (text: string | undefined | null) => {
    if (!text) return;
    live.delete(text);
    outside.delete(text);
  };
  // A note deleted for ever takes every version of it along once the delete
  // reaches the service, which a queued delete may do much later; edits made
  // to it meanwhile on other devices may go with it.
  const doomed = new Set<string>();
  // An empty body holds no text to lose (and many notes share it).
  const keep = (text: string, id: string) => {
    if (text && !doomed.has(id)) live.set(text, id);
  };

  // Notes whose files another editor removed, by device, with the text the
  // note held then when the file held it too: the device's next cycle moves
  // each to the trash or, when it changed since, writes its file again. A
  // note is never left without its file while it stays, and one whose text
  // nothing changed since goes to the trash.
  const removedFiles = new Map<SimDevice, Map<string, string | null>>(devices.map((d) => [d, new Map()]));
  // A cycle that moved the note to the trash has done what the removal asked;
  // a later restore on any device is a user's decision that brings the note
  // and its file back, which the next check must not count against it.
  for (const d of devices) {
    d.engine.subscribeFolderRemovals(({ trashed }) => {
      for (const note of trashed) removedFiles.get(d)!.delete(note.id);
    });
  }
  async function noteRemovedFile(d: SimDevice, id: string, file: string): Promise<void> {
    const record = await d.vault.get(scope, id);
    const text = textOf(d, file);
    const held = record && !record.conflictServer && text === record.content ? record.content : null;
    removedFiles.get(d)!.set(id, held);
  }
  async function checkRemovedFiles(d: SimDevice): Promise<void> {
    const index = indexedFiles(d);
    for (const [id, held] of removedFiles.get(d)!) {
      const record = await d.vault.get(scope, id);
      if (!record || record.trashed || record.conflictServer) continue;
      const fileBack = !!index[id] && existsSync(join(d.folder, index[id]));
      if (!fileBack) fail(`${id}: its file removed on ${d.name} neither went to the trash nor came back\n${await describe(id)}\n${d.name}'s folder:\n${folderListing(d)}`);
      if (held !== null && record.content === held) fail(`${id}: its file removed on ${d.name} came back though the note did not change\n${await describe(id)}`);
    }
    removedFiles.get(d)!.clear();
  }

  const active = async (d: SimDevice) => (await d.vault.list(scope)).filter((r) => !r.trashed);

  // An edit of a clean, unmoved note within the grace of its last change or
  // of the mirror's write does not count, and the mirror may write over it.
  const dropOutside = (match: (o: { device: SimDevice; file: string; id: string }) => boolean) => {
    for (const [text, o] of [...outside]) if (match(o)) outside.delete(text);
  };
  async function outsideEditCounts(d: SimDevice, id: string, file: string, previous: string | null): Promise<boolean> {
    const record = await d.vault.get(scope, id);
    if (!record || record.trashed) return false;
    if (record.dirty || record.conflictServer || previous !== record.content) return true;
    const now = target.clock.now();
    const writtenAt = statSync(join(d.folder, file)).mtimeMs;
    return Date.parse(record.updatedAt) + MIRROR_ECHO_GRACE_MS < now && writtenAt + MIRROR_ECHO_GRACE_MS < now;
  }
  /**
   * Whether nothing of the device touches its folder now: a save landing
   * while the mirror is already writing that file can be lost to it, as with
   * any two programs writing one file, so only saves made while it is idle
   * are held to the rule.
   */
  const folderIdle = async (d: SimDevice) =>
    pendingOf.get(d)!.size === 0 &&
    (await Promise.race([d.mirror.whenIdle().then(() => true), new Promise<boolean>((r) => setImmediate(() => r(false)))]));
  /** A file's text, or null when a sync still running removed it meanwhile. */
  const textOf = (d: SimDevice, name: string) => {
    try {
      return readFileSync(join(d.folder, name), "utf8");
    } catch {
      return null;
    }
  };
  const folderListing = (d: SimDevice) =>
    readdirSync(d.folder)
      .map((f) => `  ${f}: ${JSON.stringify(textOf(d, f)?.slice(0, 40) ?? null)}`)
      .join("\n");
  const folderHolds = (d: SimDevice, text: string) =>
    readdirSync(d.folder).some((f) => f.endsWith(".md") && textOf(d, f) === text);

  async function userEdit(d: SimDevice, record: VaultNote, livePush: boolean): Promise<void> {
    const content = newText(d);
    const title = chance(0.2) ? pick(TITLES) : record.title;
    log(`  ${d.name} edits ${record.id} → ${JSON.stringify(title)} ${content.slice(0, 12)}${livePush ? " (live push)" : ""}`);
    const saved = await locked(async () => {
      // The text on screen is the record as it is now, not as it was picked.
      const shown = (await d.vault.get(scope, record.id)) ?? record;
      const result = await d.engine.vaultSaveEdit(scope, {
        ...vaultToApiNote(shown),
        title,
        content,
        updatedAt: isoNow(target.clock.now()),
        editedFrom: shown.content,
      });
      release(shown.content);
      keep(content, record.id);
      return result;
    });
    if (!livePush || saved.conflictServer) return;
    later(`${d.name} live push`, (async () => {
      const sent = { title, content, category: saved.category };
      const row = await d.client.update(record.id, { ...sent, baseUpdatedAt: saved.baseUpdatedAt });
      await d.engine.storeWriteAnswer(scope, sent, row);
    })(), d);
  }

  /** Every text a vault, a conflict copy or the service holds, with a note holding it. */
  async function allContents(): Promise<Map<string, string>> {
    const texts = new Map<string, string>();
    const add = (text: string, id: string) => {
      if (!texts.has(text)) texts.set(text, id);
    };
    for (const d of devices) {
      for (const r of await d.vault.list(scope)) {
        add(r.content, r.id);
        if (r.conflictServer) add(r.conflictServer.content, r.id);
      }
    }
    for (const r of await target.serverRows()) add(r.content, r.id);
    return texts;
  }

  function checkNoTextLost(): Promise<void> {
    return locked(async () => {
      const texts = await allContents();
      for (const [text, id] of live) if (!texts.has(text)) fail(`text saved into ${id} is gone: ${JSON.stringify(text)}\n${await describe(id, text)}`);
      for (const [text, o] of [...outside]) {
        const holder = texts.get(text);
        if (holder !== undefined) {
          // Taken in (into its note, or a new note made from a file another
          // editor saved): from here on it is that note's text like any other.
          outside.delete(text);
          keep(text, holder);
        } else if (!folderHolds(o.device, text)) {
          fail(`another editor's save in ${o.device.name}'s ${o.file} (${o.id}) is gone: ${JSON.stringify(text)}\n${await describe(o.id, text)}\n${o.device.name}'s folder:\n${folderListing(o.device)}`);
        }
      }
    });
  }

  /** Where each copy of a note stands, for the failure report; with `text`, also every note given that text. */
  async function describe(id: string, text?: string): Promise<string> {
    const lines: string[] = [];
    const short = (r: Partial<VaultNote> | undefined | null) =>
      r ? `${JSON.stringify(r.content?.slice(0, 14))} @${r.updatedAt} base ${r.baseUpdatedAt} ${r.dirty ? "dirty" : "clean"}${r.trashed ? " trashed" : ""}${r.conflictServer ? ` conflict ${JSON.stringify(r.conflictServer.content.slice(0, 14))} @${r.conflictServer.updatedAt}` : ""}` : "none";
    for (const d of devices) lines.push(`  ${d.name}: ${short(await d.vault.get(scope, id))}`);
    lines.push(`  service: ${short((await target.serverRows()).find((r) => r.id === id) as Partial<VaultNote> | undefined)}`);
    for (const line of target.history?.(id) ?? []) lines.push(`    ${line}`);
    for (const w of vaultWrites) if (w.id === id || w.content === text) lines.push(`    ${w.id === id ? "" : `${w.id}: `}${w.line}`);
    return lines.join("\n");
  }

  const indexedFiles = (d: SimDevice): Record<string, string> => {
    try {
      return mirrorIndexNames(parseMirrorIndex(readFileSync(join(d.folder, MIRROR_INDEX), "utf8")));
    } catch {
      return {};
    }
  };

  const step = async (n: number) => {
    const d = pick(devices);
    const roll = random() * 100;
    await othersSettled(d);
    if (roll < 10) {
      const content = newText(d);
      const title = pick(TITLES);
      log(`${n} ${d.name} creates ${JSON.stringify(title)} ${content.slice(0, 12)}`);
      await locked(async () => {
        const record = await d.engine.vaultCreateNote(scope, { title, content });
        live.set(content, record.id);
      });
    } else if (roll < 30) {
      const notes = await active(d);
      if (notes.length === 0) return log(`${n} ${d.name} has nothing to edit`);
      log(`${n} ${d.name} edit`);
      await userEdit(d, pick(notes), livePushes && chance(0.4));
    } else if (roll < 35) {
      log(`${n} ${d.name} will edit during its next pull`);
      d.duringPull = async () => {
        const notes = await active(d);
        if (notes.length > 0) await userEdit(d, pick(notes), false);
      };
    } else if (roll < 40) {
      const notes = await active(d);
      if (notes.length === 0) return log(`${n} ${d.name} has nothing to trash`);
      const record = pick(notes);
      log(`${n} ${d.name} trashes ${record.id}`);
      // The note as it is on screen now: an edit made during a pull may have landed since the pick.
      await locked(async () => {
        const shown = (await d.vault.get(scope, record.id)) ?? record;
        await d.engine.vaultSaveEdit(scope, { ...vaultToApiNote(shown), trashed: true, updatedAt: isoNow(target.clock.now()) });
      });
      later(`${d.name} trash`, d.client.update(record.id, { trashed: true }), d);
    } else if (roll < 43) {
      const trashed = (await d.vault.list(scope)).filter((r) => r.trashed);
      if (trashed.length === 0) return log(`${n} ${d.name} has nothing to restore`);
      const record = pick(trashed);
      log(`${n} ${d.name} restores ${record.id}`);
      removedFiles.get(d)!.delete(record.id); // the user's own decision: the note and its file come back
      await locked(async () => {
        const shown = (await d.vault.get(scope, record.id)) ?? record;
        await d.engine.vaultSaveEdit(scope, { ...vaultToApiNote(shown), trashed: false, updatedAt: isoNow(target.clock.now()) });
      });
      later(`${d.name} restore`, d.client.update(record.id, { trashed: false }), d);
    } else if (roll < 46) {
      const trashed = (await d.vault.list(scope)).filter((r) => r.trashed);
      if (trashed.length === 0) return log(`${n} ${d.name} has nothing to delete for ever`);
      const record = pick(trashed);
      log(`${n} ${d.name} deletes ${record.id} for ever`);
      await locked(async () => {
        doomed.add(record.id);
        for (const [text, id] of [...live]) if (id === record.id) live.delete(text);
        await d.vault.delete(scope, record.id);
      });
      void d.mirror.mirrorNoteToFolder({ ...record, trashed: true });
      later(`${d.name} remove`, d.client.remove(record.id), d);
    } else if (roll < 64) {
      const overlap = chance(0.35);
      log(`${n} ${d.name} syncs${overlap ? " (not awaited)" : ""}`);
      if (overlap) later(`${d.name} sync`, d.sync(), d);
      else {
        await d.sync();
        await locked(() => checkRemovedFiles(d));
      }
    } else if (roll < 70) {
      d.online = !d.online;
      log(`${n} ${d.name} goes ${d.online ? "online" : "offline"}`);
      if (d.online && d.outbox) later(`${d.name} outbox`, d.outbox.flush(), d);
    } else if (roll < 76) {
      const entries = Object.entries(indexedFiles(d)).filter(([, f]) => existsSync(join(d.folder, f)));
      if (entries.length === 0) return log(`${n} ${d.name}: no file to edit`);
      const [id, file] = pick(entries);
      const text = newText(d);
      log(`${n} editor on ${d.name} rewrites ${file} (${id}) → ${text.slice(0, 12)}`);
      await locked(async () => {
        // What the editor replaces is what the file holds when it saves.
        const idle = await folderIdle(d);
        let previous: string | null = null;
        try {
          previous = readFileSync(join(d.folder, file), "utf8");
        } catch {
          // the mirror moved it meanwhile
        }
        const counts = idle && previous !== null && (await outsideEditCounts(d, id, file, previous));
        release(previous);
        dropOutside((o) => o.device === d && o.file === file);
        // A mirror write racing the save may land in between and be saved over too.
        const path = join(d.folder, file);
        writtenMeanwhile.set(path, new Set());
        await d.writeExternally(file, text);
        for (const raced of writtenMeanwhile.get(path) ?? []) if (raced !== text) release(raced);
        writtenMeanwhile.delete(path);
        if (counts && !doomed.has(id)) outside.set(text, { device: d, file, id });
      });
    } else if (roll < 79) {
      const entries = Object.entries(indexedFiles(d)).filter(([, f]) => existsSync(join(d.folder, f)));
      if (entries.length === 0) return log(`${n} ${d.name}: no file to rename-save`);
      const [id, file] = pick(entries);
      const renamed = `Renamed ${++serial}.md`;
      log(`${n} editor on ${d.name} saves ${file} as ${renamed}`);
      const text = readFileSync(join(d.folder, file), "utf8");
      await locked(async () => {
        await noteRemovedFile(d, id, file);
        await d.writeExternally(renamed, `${text}\n(saved as ${renamed})`);
        rmSync(join(d.folder, file), { force: true });
        dropOutside((o) => o.device === d && o.file === file);
      });
    } else if (roll < 81) {
      const entries = Object.entries(indexedFiles(d)).filter(([, f]) => existsSync(join(d.folder, f)));
      if (entries.length === 0) return log(`${n} ${d.name}: no file to delete`);
      const [id, file] = pick(entries);
      log(`${n} editor on ${d.name} deletes ${file} (${id})`);
      await locked(async () => {
        await noteRemovedFile(d, id, file);
        rmSync(join(d.folder, file), { force: true });
        dropOutside((o) => o.device === d && o.file === file);
      });
    } else if (roll < 87) {
      const conflicted = (await d.vault.list(scope)).filter((r) => r.conflictServer);
      if (conflicted.length === 0) return log(`${n} ${d.name} has no conflict`);
      await resolve(d, pick(conflicted), pick(["mine", "theirs", "both"] as const), n);
    } else if (roll < 95) {
      const ms = Math.floor(random() * 8000);
      log(`${n} clock +${ms} ms`);
      target.clock.advance(ms);
    } else {
      log(`${n} settle`);
      await settle();
    }
  };

  async function resolve(d: SimDevice, record: VaultNote, choice: "mine" | "theirs" | "both", n: number | string) {
    log(`${n} ${d.name} resolves ${record.id}: ${choice}`);
    removedFiles.get(d)!.delete(record.id);
    await locked(async () => {
      const shown = (await d.vault.get(scope, record.id)) ?? record;
      const result = await d.resolveConflict(scope, record.id, choice, d.client, { locale: "en-GB" });
      if (!shown.conflictServer) return;
      if (choice === "mine") release(shown.conflictServer.content);
      if (choice === "theirs") release(shown.content);
      if (result?.extra) keep(result.extra.content, result.extra.id);
    });
  }

  for (let n = 0; n < steps; n++) {
    await step(n);
    await checkNoTextLost();
  }

  // Quiescence: everyone online, queues drained, two rounds, every conflict decided, two more rounds.
  log("quiescence");
  await settle();
  for (const d of devices) {
    d.online = true;
    await d.outbox?.flush();
    if (d.outbox && d.outbox.size() > 0) fail(`${d.name}: the outbox did not drain`);
  }
  const rounds = async (k: number) => {
    for (let r = 0; r < k; r++) for (const d of devices) await d.sync();
    await settle();
  };
  await rounds(2);
  // Users decide one device at a time; "Keep mine" on two devices for one note
  // is itself a new conflict, so keep going until nothing is left to decide.
  for (let pass = 0; pass < 10; pass++) {
    let decided = false;
    for (const d of devices) {
      for (const r of await d.vault.list(scope)) {
        if (!r.conflictServer) continue;
        await resolve(d, r, pick(["mine", "theirs", "both"] as const), "end");
        decided = true;
      }
      if (decided) break;
    }
    if (!decided) break;
    await rounds(2);
  }
  await checkNoTextLost();
  await checkAgreement();
  return trace;

  async function checkAgreement(): Promise<void> {
    const rows = await target.serverRows();
    const server = new Map(rows.map((r) => [r.id, r]));
    const seenContent = new Map<string, string>();
    for (const r of rows) {
      // "Keep both" on two devices for one conflict makes two cloud copies by the users' own choice.
      if (r.trashed || !r.content || r.title.includes(" (conflict ")) continue;
      const twin = seenContent.get(r.content);
      if (twin) fail(`duplicate notes ${twin} and ${r.id} hold ${JSON.stringify(r.content)}\n${await describe(twin)}\n${await describe(r.id)}`);
      seenContent.set(r.content, r.id);
    }
    for (const d of devices) {
      const records = await d.vault.list(scope);
      if (records.length !== server.size) fail(`${d.name} holds ${records.length} notes, the service ${server.size}`);
      for (const r of records) {
        const s = server.get(r.id);
        if (!s) fail(`${d.name} holds ${r.id}, the service does not`);
        if (r.dirty || r.conflictServer) fail(`${d.name}: ${r.id} is still ${r.dirty ? "dirty" : "in conflict"}\n${await describe(r.id)}`);
        for (const key of ["title", "content", "category", "trashed"] as const) {
          if (r[key] !== s![key]) fail(`${d.name}: ${r.id} ${key} ${JSON.stringify(r[key])} ≠ service ${JSON.stringify(s![key])}`);
        }
      }
      const index = indexedFiles(d);
      const activeIds = records.filter((r) => !r.trashed).map((r) => r.id).sort();
      if (JSON.stringify(Object.keys(index).sort()) !== JSON.stringify(activeIds)) {
        fail(`${d.name}: index ${JSON.stringify(index)} ≠ active notes ${JSON.stringify(activeIds)}`);
      }
      const onDisk = readdirSync(d.folder).filter((f) => f.toLowerCase().endsWith(".md") && !f.startsWith("."));
      const indexed = new Set(Object.values(index));
      for (const f of onDisk) if (!indexed.has(f)) fail(`${d.name}: stray file ${f}`);
      for (const r of records) {
        if (r.trashed) continue;
        const file = index[r.id];
        const text = existsSync(join(d.folder, file)) ? readFileSync(join(d.folder, file), "utf8") : null;
        if (text !== r.content) fail(`${d.name}: ${file} holds ${JSON.stringify(text)}, note ${r.id} ${JSON.stringify(r.content)}`);
      }
    }
  }
}

/** Logs the device's writes and removals of notes-folder files as they land, and what its folder checks took in. */
/** Every record a device's vault is given or loses, by note, with the code that did it. */
function traceVaultWrites(d: SimDevice, note: (id: string, content: string | null, line: string) => void): void {
  const { put, putMany, delete: remove } = d.vault;
  const callers = () =>
    (new Error().stack ?? "").split("\n").slice(3, 7).map((l) => l.trim().replace(/^at /, "").replace(/\(.*\/src\//, "(")).join(" < ");
  const record = (r: VaultNote) => {
    const copy = r.conflictServer ? ` copy ${JSON.stringify(r.conflictServer.content.slice(0, 12))}` : "";
    note(r.id, r.content, `${d.name} vault ← ${JSON.stringify(r.content.slice(0, 12))} base ${r.baseUpdatedAt} ${r.dirty ? "dirty" : "clean"}${copy}, from ${callers()}`);
  };
  d.vault.delete = (scope, id) => {
    note(id, null, `${d.name} vault: deleted, from ${callers()}`);
    return remove(scope, id);
  };
  d.vault.put = (scope, r) => {
    record(r);
    return put(scope, r);
  };
  d.vault.putMany = (scope, rs) => {
    rs.forEach(record);
    return putMany(scope, rs);
  };
}

function traceFileWrites(d: SimDevice, log: (line: string) => void): void {
  const { writeTextFile, remove } = d.files;
  const check = d.mirror.applyFolderEditsToVault;
  d.mirror.applyFolderEditsToVault = async (scope, notes) => {
    const checked = await check(scope, notes);
    checked.forEach((note, i) => {
      if (note === notes[i]) return;
      const copy = note.conflictServer && note.conflictServer !== notes[i].conflictServer;
      log(`    (${d.name} check: ${note.id} ${copy ? "copy" : "edit"} ${JSON.stringify((copy ? note.conflictServer!.content : note.content).slice(0, 12))})`);
    });
    return checked;
  };
  const inFolder = (path: string) => (path.startsWith(d.folder) ? path.slice(d.folder.length + 1) : null);
  d.files.writeTextFile = async (path, text) => {
    await writeTextFile(path, text);
    const name = inFolder(path);
    if (name && !name.startsWith(".")) log(`    (${d.name} file ${name} ← ${JSON.stringify(text.slice(0, 12))})`);
  };
  d.files.remove = async (path) => {
    await remove(path);
    const name = inFolder(path);
    if (name) log(`    (${d.name} file ${name} removed)`);
  };
}
