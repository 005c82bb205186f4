// A vault of 10,000 notes in sync with the notes service (in memory), on one
// simulated desktop device with a real notes folder: times one sync cycle
// with nothing changed, one after another device edited a single note, and
// one after a local edit, with the number of files each one wrote.

import { Session } from "node:inspector/promises";
import { performance } from "node:perf_hooks";
import { SIM_USER, createSimWorld } from "../../src/app/lib/testing/simWorld";

const COUNT = Number(process.env.BENCH_NOTES ?? 10_000);

const PARAGRAPH =
  "The quiet hour before anyone else is awake is where most of the drafts begin. " +
  "A line, then another, then a list of things to look up later. ";

export interface SyncFigure {
  name: string;
  ms: number;
  /** CPU time of this process, which a busy machine distorts less than the wall clock. */
  cpuMs: number;
  filesWritten: number;
  filesRemoved: number;
  /** The V8 CPU profile of the cycle, when asked for. */
  profile?: unknown;
}

/** `profile`: also record a CPU profile of the cycles with nothing changed. */
export interface SyncBenchOptions {
  profile?: boolean;
}

export async function run({ profile = false }: SyncBenchOptions = {}): Promise<SyncFigure[]> {
  const world = createSimWorld();
  const device = world.device("bench");
  const figures: SyncFigure[] = [];
  const post = (method: string, path: string, body: unknown) =>
    world.server.fetch(`http://notes.test${path}`, { method, body: JSON.stringify(body) });

  try {
    for (let i = 0; i < COUNT; i++) {
      await post("POST", "/api/notes", {
        id: `note-${1767225600000 + i}-${i.toString(36).padStart(6, "0")}`,
        title: `Draft number ${i}`,
        content: `# Draft ${i}\n\n${PARAGRAPH.repeat(1 + (i % 4))}`,
        category: "uncategorized",
      });
    }

    const inspector = profile ? new Session() : null;
    inspector?.connect();
    await inspector?.post("Profiler.enable");
    const measure = async (name: string, work: () => Promise<unknown>, profiled = false) => {
      device.files.resetCounts();
      if (profiled) await inspector?.post("Profiler.start");
      const started = performance.now();
      const cpu = process.cpuUsage();
      await work();
      await device.mirror.whenIdle();
      const used = process.cpuUsage(cpu);
      const recorded = profiled && inspector ? (await inspector.post("Profiler.stop")).profile : undefined;
      figures.push({
        name,
        ms: Math.round(performance.now() - started),
        cpuMs: Math.round((used.user + used.system) / 1000),
        filesWritten: device.files.counts.writes,
        filesRemoved: device.files.counts.removes,
        ...(recorded ? { profile: recorded } : {}),
      });
    };

    await measure("first cycle (pull and mirror everything)", () => device.sync());
    await measure("cycle, nothing changed", () => device.sync(), true);
    world.clock.advance(10_000);
    const target = `note-${1767225600000 + 42}-${(42).toString(36).padStart(6, "0")}`;
    await post("PATCH", `/api/notes/${target}`, { content: "Edited on another device." });
    await measure("cycle, one note edited on another device", () => device.sync());
    const record = (await device.vault.get(SIM_USER, target))!;
    await measure("local save of one note, then a cycle", async () => {
      await device.engine.vaultSaveEdit(SIM_USER, { ...record, content: "Edited here.", updatedAt: "" });
      await device.sync();
    });
    await measure("cycle, nothing changed (again)", () => device.sync(), true);
    inspector?.disconnect();
    return figures;
  } finally {
    await world.dispose();
  }
}
