// Times the vault and the list decryption with 10,000 notes in the browser:
// one bulk put, listing the scope, and decrypting 10,000 ciphertext rows.
// The figures go to the console (one "BENCH" line of JSON) and onto the page.

import { encryptField } from "../../src/app/lib/crypto";
import type { ApiNote } from "../../src/app/lib/note";
import { decryptRows } from "../../src/app/lib/noteEncryption";
import { VAULT_DB_NAME, vaultList, vaultPutMany } from "../../src/app/lib/notesVault";
import { asSynced } from "../../src/app/lib/vaultRecords";

const COUNT = 10_000;
const LIST_RUNS = 7;
const DECRYPT_RUNS = 3;
const SCOPE = "user_bench";

interface Timing {
  name: string;
  count: number;
  runsMs: number[];
}

const PARAGRAPH =
  "The quiet hour before anyone else is awake is where most of the drafts begin. " +
  "A line, then another, then a list of things to look up later. ";

function makeNote(i: number): ApiNote {
  const stamp = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
  return {
    id: `note-${1767225600000 + i}-${i.toString(36).padStart(6, "0")}`,
    title: `Draft number ${i}`,
    content: `# Draft number ${i}\n\n${PARAGRAPH.repeat(6)}\n- [ ] follow up ${i}\n`,
    category: i % 3 === 0 ? "Drafts" : "Blogs",
    author: "Bench",
    createdAt: stamp,
    updatedAt: stamp,
    trashed: i % 50 === 0,
  };
}

function deleteDatabase(): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase(VAULT_DB_NAME);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
  });
}

async function time(runs: number, work: () => Promise<unknown>): Promise<number[]> {
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work();
    out.push(performance.now() - start);
  }
  return out;
}

async function run(): Promise<Timing[]> {
  await deleteDatabase();
  const notes = Array.from({ length: COUNT }, (_, i) => makeNote(i));
  const records = notes.map(asSynced);

  const put = await time(1, () => vaultPutMany(SCOPE, records));

  const listed = await vaultList(SCOPE);
  if (listed.length !== COUNT) throw new Error(`vaultList returned ${listed.length} of ${COUNT} notes`);
  const list = await time(LIST_RUNS, () => vaultList(SCOPE));
  const yardstick = await time(LIST_RUNS, async () => structuredClone(listed));

  const dek = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
  const rows = await Promise.all(
    notes.map(async (n) => ({
      ...n,
      title: await encryptField(n.title, dek),
      content: await encryptField(n.content, dek),
    })),
  );
  const decrypted = await decryptRows(rows, dek);
  if (decrypted[COUNT - 1].content !== notes[COUNT - 1].content) throw new Error("decryption mismatch");
  const decrypt = await time(DECRYPT_RUNS, () => decryptRows(rows, dek));

  const both = await time(DECRYPT_RUNS, async () => {
    await vaultList(SCOPE);
    await decryptRows(rows, dek);
  });

  await deleteDatabase();
  return [
    { name: `vaultPutMany of ${COUNT} notes (one transaction)`, count: COUNT, runsMs: put },
    { name: `vaultList of ${COUNT} notes`, count: COUNT, runsMs: list },
    { name: `decryptRows of ${COUNT} ciphertext rows`, count: COUNT, runsMs: decrypt },
    { name: `vaultList + decryptRows of ${COUNT}`, count: COUNT, runsMs: both },
    { name: `structuredClone of the ${COUNT} listed notes (CPU yardstick)`, count: COUNT, runsMs: yardstick },
  ];
}

const out = document.getElementById("out")!;
run().then(
  (timings) => {
    console.log(`BENCH ${JSON.stringify({ timings, userAgent: navigator.userAgent })}`);
    out.textContent = JSON.stringify(timings, null, 2);
  },
  (err: unknown) => {
    console.log(`BENCH ${JSON.stringify({ error: String(err) })}`);
    out.textContent = String(err);
  },
);
