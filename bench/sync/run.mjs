#!/usr/bin/env node
// Loads the sync benchmark through Vite (TypeScript sources, Node) and prints
// milliseconds and files written per cycle for a vault of 10,000 notes.
// Usage: node bench/sync/run.mjs [--profile]   (BENCH_NOTES=n for another size)
// --profile also prints where the cycles with nothing changed spend their
// time: functions by self time, and by time including what they called.

import { createServer } from "vite";
import { functionSelfTimes, functionTotalTimes, top } from "../cpuProfile.mjs";

const PROFILE = process.argv.includes("--profile");

const server = await createServer({
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
  appType: "custom",
});
try {
  const { run } = await server.ssrLoadModule("/bench/sync/bench.ts");
  const originalLog = console.log;
  console.log = () => {}; // the engine's own notes (create cap, self-heal) are not figures
  const figures = await run({ profile: PROFILE });
  console.log = originalLog;
  for (const f of figures) {
    console.log(
      `${f.name.padEnd(44)} ${String(f.ms).padStart(7)} ms (cpu ${String(f.cpuMs).padStart(6)} ms)   files written ${f.filesWritten}, removed ${f.filesRemoved}`,
    );
    if (f.profile) {
      console.log(`  self time:\n${top(functionSelfTimes(f.profile), 20)}`);
      console.log(`  including callees:\n${top(functionTotalTimes(f.profile), 30)}`);
    }
  }
  console.log(`BENCH ${JSON.stringify(figures.map(({ profile: _profile, ...figure }) => figure))}`);
} finally {
  await server.close();
}
