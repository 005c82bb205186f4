// The multi-device sync fuzzer against the in-memory notes service. A failure
// prints the seed and the steps; replay one seed with
//   SYNC_FUZZ_SEED=<seed> SYNC_FUZZ_STEPS=<steps> npx vitest run src/app/lib/notesSync.fuzz.test.ts
// By default every device has an offline outbox, saves also go to the
// service at once as the editor's do, and two devices' requests may be in
// flight together: the ways a write can meet another device's text it never
// saw. Switch one off with SYNC_FUZZ_OUTBOX=0, SYNC_FUZZ_LIVE=0 or
// SYNC_FUZZ_OVERLAP=0 to narrow a failure down; SYNC_FUZZ_TRACE_FILES=1 adds
// every write and removal of a notes-folder file to the trace, and
// SYNC_FUZZ_TRACE_VAULT=1 every vault write of the notes a failure names.

import { afterAll, beforeAll, describe, it, vi } from "vitest";
import { memoryStorage } from "./testing/memoryStorage";
import { createSimWorld } from "./testing/simWorld";
import { runSyncFuzz } from "./testing/syncFuzz";

const STEPS = Number(process.env.SYNC_FUZZ_STEPS ?? 120);
const OUTBOX = process.env.SYNC_FUZZ_OUTBOX !== "0";
const LIVE = process.env.SYNC_FUZZ_LIVE !== "0";
const OVERLAP = process.env.SYNC_FUZZ_OVERLAP !== "0";
const TRACE_FILES = process.env.SYNC_FUZZ_TRACE_FILES === "1";
const TRACE_VAULT = process.env.SYNC_FUZZ_TRACE_VAULT === "1";
const SEEDS = process.env.SYNC_FUZZ_SEED
  ? [Number(process.env.SYNC_FUZZ_SEED)]
  : [1, 2, 3, 4, 5, 6, 7, 8];

beforeAll(() => {
  // The outbox lives in a window: give it one, with storage and visibility.
  vi.stubGlobal("window", new EventTarget());
  vi.stubGlobal("document", Object.assign(new EventTarget(), { visibilityState: "visible" }));
  vi.stubGlobal("localStorage", memoryStorage());
  for (const method of ["log", "warn", "info", "error"] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterAll(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("sync fuzzer, in-memory service", () => {
  it.each(SEEDS)("seed %i", async (seed) => {
    const world = createSimWorld();
    try {
      await runSyncFuzz({
        seed,
        steps: STEPS,
        devices: 2 + (seed % 2),
        livePushes: LIVE,
        crossDeviceOverlap: OVERLAP,
        traceFiles: TRACE_FILES,
        traceVault: TRACE_VAULT,
        target: {
          clock: world.clock,
          device: (name, outboxScope) => world.device(name, OUTBOX ? outboxScope : undefined),
          serverRows: async () => world.server.rows(),
          history: (id) => world.server.history(id),
        },
      });
    } finally {
      await world.dispose();
    }
  }, 60000);
});
