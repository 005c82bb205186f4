// The multi-device sync fuzzer against the real notes service on loopback,
// with every device's titles and bodies encrypted on the way out.
// TINDRAL_SERVER_BIN names the binary (default build/bin/tindral-server).
// Replay a seed with SYNC_FUZZ_SEED=<seed> SYNC_FUZZ_STEPS=<steps>.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { ApiNote } from "./note";
import { decryptRows, withEncryption } from "./noteEncryption";
import { startNotesServer, type NotesServerProcess } from "./testing/notesServerProcess";
import { createSimDevice, simClock } from "./testing/syncDevice";
import { runSyncFuzz } from "./testing/syncFuzz";

const STEPS = Number(process.env.SYNC_FUZZ_STEPS ?? 80);
const SEEDS = process.env.SYNC_FUZZ_SEED ? [Number(process.env.SYNC_FUZZ_SEED)] : [11, 12];

let service: NotesServerProcess;
let dek: CryptoKey;

beforeAll(async () => {
  service = await startNotesServer();
  dek = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
  for (const method of ["log", "warn", "info"] as const) vi.spyOn(console, method).mockImplementation(() => {});
}, 30000);
afterAll(async () => {
  vi.restoreAllMocks();
  await service?.stop();
});

async function storedRows(): Promise<ApiNote[]> {
  const res = await fetch(`${service.origin}/api/notes`, { headers: { Authorization: `Bearer ${service.getToken()}` } });
  expect(res.status).toBe(200);
  return res.json();
}

/** The service's rows as a device reads them; the stored ones must all be ciphertext. */
async function serviceRows(): Promise<ApiNote[]> {
  const rows = await storedRows();
  for (const row of rows) if (row.content) expect(row.content).toMatch(/^enc:v1:/);
  return decryptRows(rows, dek);
}

describe("sync fuzzer, real notes service", () => {
  it.each(SEEDS)("seed %i", async (seed) => {
    // Each seed starts from an empty account.
    for (const row of await storedRows()) {
      await fetch(`${service.origin}/api/notes/${encodeURIComponent(row.id)}`, {
        method: "DELETE",
        headers: { Authorization: `Bearer ${service.getToken()}` },
      });
    }
    const root = mkdtempSync(join(tmpdir(), "tindral-sync-real-"));
    const clock = simClock(Date.now());
    const devices: ReturnType<typeof createSimDevice>[] = [];
    try {
      await runSyncFuzz({
        seed,
        steps: STEPS,
        devices: 2 + (seed % 2),
        // Live saves and two devices' requests in flight together: the service's
        // refusals of stale writes come back through the encrypting client.
        livePushes: true,
        crossDeviceOverlap: true,
        target: {
          clock,
          device: (name) => {
            const device = createSimDevice({
              name,
              scope: service.userId,
              root,
              clock,
              baseUrl: service.origin,
              fetch: globalThis.fetch,
              getToken: () => service.getToken(),
              wrapClient: (api) => withEncryption(api, dek),
            });
            devices.push(device);
            return device;
          },
          serverRows: serviceRows,
        },
      });
    } finally {
      await Promise.all(devices.map((d) => d.mirror.whenIdle()));
      rmSync(root, { recursive: true, force: true });
    }
  }, 120000);
});
