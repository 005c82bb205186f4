#!/usr/bin/env node
// Builds the vault benchmark page, serves it on loopback and runs it in
// Chromium, then prints the milliseconds per operation.
//
//   node bench/vault/run.mjs            (CHROMIUM_BIN=/path/to/chromium to override)
//
// The goal is listing 10,000 notes in under 150 ms; the verdict is printed
// (a busy machine misses it without any fault in the code), and the exit code
// is 1 only when the page fails. The structured-clone line is a CPU yardstick
// for reading figures taken on different machines.

import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchBrowser } from "../../e2e/lib/browser.mjs";
import { serveFolder } from "../../e2e/lib/staticServer.mjs";

const LIST_GOAL_MS = 150;
const here = dirname(fileURLToPath(import.meta.url));
const outDir = await mkdtemp(join(tmpdir(), "tindral-bench-vault-"));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => ms.toFixed(1).padStart(8);

let server;
let browser;
try {
  await build({
    root: here,
    configFile: false,
    logLevel: "error",
    build: { outDir, emptyOutDir: true, target: "es2022" },
  });
  server = await serveFolder(outDir);
  browser = await launchBrowser();
  const page = await browser.context.newPage();
  const report = new Promise((resolve) => {
    page.on("console", (msg) => {
      const text = msg.text();
      if (text.startsWith("BENCH ")) resolve(JSON.parse(text.slice(6)));
    });
  });
  page.on("pageerror", (err) => console.error("page error:", err.message));
  await page.goto(`${server.origin}/`);
  let timer;
  const result = await Promise.race([
    report,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("benchmark timed out")), 300_000);
    }),
  ]).finally(() => clearTimeout(timer));
  if (result.error) throw new Error(result.error);

  console.log(`vault benchmark in ${result.userAgent}`);
  console.log(`${"operation".padEnd(62)}  median ms   min ms   ms/item  runs`);
  for (const t of result.timings) {
    const med = median(t.runsMs);
    console.log(
      `${t.name.padEnd(62)}${fmt(med)} ${fmt(Math.min(...t.runsMs))}  ${(med / t.count).toFixed(4).padStart(8)}  ${t.runsMs.length}`,
    );
  }
  const list = result.timings.find((t) => t.name.startsWith("vaultList of"));
  const listMs = median(list.runsMs);
  const met = listMs < LIST_GOAL_MS;
  console.log(`goal: vaultList of ${list.count} notes under ${LIST_GOAL_MS} ms: ${met ? "met" : "MISSED"} (${listMs.toFixed(1)} ms)`);
} catch (err) {
  console.error(err instanceof Error ? err.message : err);
  process.exitCode = 1;
} finally {
  await browser?.close();
  server?.close();
  await rm(outDir, { recursive: true, force: true });
}
