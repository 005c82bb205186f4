#!/usr/bin/env node
// Loads the sync benchmark through Vite (TypeScript sources, Node) and prints
// milliseconds and files written per cycle for a vault of 10,000 notes.
// Usage: node bench/sync/run.mjs   (BENCH_NOTES=n for another size)

import { createServer } from "vite";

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
  const figures = await run();
  console.log = originalLog;
  for (const f of figures) {
    console.log(
      `${f.name.padEnd(44)} ${String(f.ms).padStart(7)} ms (cpu ${String(f.cpuMs).padStart(6)} ms)   files written ${f.filesWritten}, removed ${f.filesRemoved}`,
    );
  }
  console.log(`BENCH ${JSON.stringify(figures)}`);
} finally {
  await server.close();
}
