#!/usr/bin/env node
// How well notes written elsewhere survive the editor: every document of a
// few corpora gathered on this machine (markdown written by people, and
// generated documents) is read into the editor and written back twice, as
// opening and saving a note does. Prints per corpus the documents that lose
// a word, the share that is idempotent after the first save, the share that
// renders to the same HTML after a save, and the failing classes.
//
//   node bench/fidelity/run.mjs [--list] [--corpus=name] [--show=document]
//
// --list also names the failing documents; --show prints one document before
// and after a save. Goals: no document loses a word,
// >= 99.5 % idempotent, >= 99 % the same HTML; the verdict is printed, and the
// exit code is 1 only when the benchmark itself fails.

import { JSDOM } from "jsdom";
import { createServer } from "vite";

// The editor reads and writes through the DOM: a window of its own, as in the tests.
const { window } = new JSDOM("<!DOCTYPE html><html><body></body></html>", { pretendToBeVisual: true, url: "http://localhost/" });
for (const key of Object.getOwnPropertyNames(window)) {
  if (!(key in globalThis)) Object.defineProperty(globalThis, key, { value: window[key], configurable: true, writable: true });
}
Object.defineProperty(globalThis, "navigator", { value: window.navigator, configurable: true });

const args = process.argv.slice(2);
const server = await createServer({
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
  appType: "custom",
});
try {
  const { run } = await server.ssrLoadModule("/bench/fidelity/bench.ts");
  const corpus = args.find((arg) => arg.startsWith("--corpus="))?.slice(9);
  const show = args.find((arg) => arg.startsWith("--show="))?.slice(7);
  await run({ list: args.includes("--list"), corpus, show });
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  await server.close();
}
