// On-demand benchmark of tindral-server on loopback: seeds 10,000 notes for one user, measures the
// latency of listing them all, then the PATCH throughput from a separate load process.
// Bounded: at most 20,000 PATCHes or 20 s of load, 30 list calls.
//
// usage: node bench/server/bench.mjs   (env TINDRAL_SERVER_BIN, default build/bin/tindral-server)
import { execFile } from "node:child_process";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import { startServer } from "../../e2e/server/harness.mjs";

const run = promisify(execFile);
const NOTES = 10_000;
const LIST_CALLS = 30;
const PATCHES = 20_000;
const LOAD_SECONDS = 20;
const CONCURRENCY = 16;

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const ms = (x) => `${x.toFixed(1)} ms`;

const server = await startServer(["--token-ttl", "3600"]);
try {
  await server.addUser("bench@example.com", "correct horse battery", "Bench");
  const token = await server.token("bench@example.com", ["--token-ttl", "3600"]);

  const ids = Array.from({ length: NOTES }, (_, i) => `note-${1767225600000 + i}-${i.toString(36).padStart(6, "0")}`);
  const seedStart = performance.now();
  for (let i = 0; i < NOTES; i += 16) {
    await Promise.all(
      ids.slice(i, i + 16).map(async (id, j) => {
        const reply = await server.api(`/api/notes/${id}`, {
          token,
          method: "PATCH",
          body: { title: `enc:v1:${"t".repeat(24)}`, content: `enc:v1:${"c".repeat(600)}`, category: "uncategorized", author: "Bench", trashed: (i + j) % 10 === 0 },
        });
        if (reply.status !== 200) throw new Error(`seed failed: ${reply.status}`);
        await reply.arrayBuffer();
      }),
    );
  }
  console.log(`seeded ${NOTES} notes in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`);

  const listTimes = [];
  let bytes = 0;
  for (let i = 0; i < LIST_CALLS; i++) {
    const t0 = performance.now();
    const reply = await server.api("/api/notes", { token });
    const body = await reply.arrayBuffer();
    listTimes.push(performance.now() - t0);
    bytes = body.byteLength;
  }
  listTimes.sort((a, b) => a - b);
  console.log(`GET /api/notes (${NOTES} rows, ${(bytes / 1e6).toFixed(1)} MB): ${(1000 / (listTimes.reduce((a, b) => a + b) / LIST_CALLS)).toFixed(1)} requests/s sequential, p50 ${ms(percentile(listTimes, 50))}, p99 ${ms(percentile(listTimes, 99))}`);

  const idsFile = join(server.dataDir, "bench-ids.json");
  await writeFile(idsFile, JSON.stringify(ids));
  const load = fileURLToPath(new URL("./load.mjs", import.meta.url));
  const { stdout } = await run(process.execPath, [load, server.origin, token, idsFile, String(PATCHES), String(LOAD_SECONDS), String(CONCURRENCY)], {
    timeout: (LOAD_SECONDS + 30) * 1000,
  });
  const result = JSON.parse(stdout);
  console.log(`PATCH /api/notes/{id} (${CONCURRENCY} connections, ${result.requests} requests, ${result.failed} failed): ${result.rps.toFixed(0)} requests/s, p50 ${ms(result.p50)}, p99 ${ms(result.p99)}`);
} finally {
  await server.stop();
}
