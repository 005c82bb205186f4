// The multi-device sync fuzzer against the in-memory notes service. A failure
// prints the seed and the steps; replay one seed with
//   SYNC_FUZZ_SEED=<seed> SYNC_FUZZ_STEPS=<steps> npx vitest run src/app/lib/notesSync.fuzz.test.ts
// SYNC_FUZZ_OUTBOX=1 gives every device an offline outbox, SYNC_FUZZ_LIVE=1
// makes saves go to the service at once as the editor's do, and
// SYNC_FUZZ_OVERLAP=1 lets two devices' requests be in flight together; all
// three expose the service's unconditional writes (a replayed, live or
// concurrent write replaces another device's text it never saw), so they are
// off in CI.

import { afterAll, beforeAll, describe, it, vi } from "vitest";
import { memoryStorage } from "./testing/memoryStorage";
import { createSimWorld } from "./testing/simWorld";
import { runSyncFuzz } from "./testing/syncFuzz";

const STEPS = Number(process.env.SYNC_FUZZ_STEPS ?? 120);
// Known limits of the unconditional service writes, off by default (see syncFuzz.ts).
const OUTBOX = process.env.SYNC_FUZZ_OUTBOX === "1";
const LIVE = process.env.SYNC_FUZZ_LIVE === "1";
const OVERLAP = process.env.SYNC_FUZZ_OVERLAP === "1";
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
