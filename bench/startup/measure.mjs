// Launch → first paint, launch → interface drawn, and memory of the real application, next
// to a bare one-line page served by the same host. Run through ./run.sh (it provides the X
// server and session bus). Times run from the host process's start; they include the WebDriver
// handshake that both variants pay alike.
import { readFileSync, readdirSync } from 'node:fs';

import { launchApp, sleep, waitFor } from '../../e2e/native/harness.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 3000);
const ticksPerSecond = 100; // USER_HZ on Linux

const bootEpochMs =
  Number(readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)$/m)[1]) * 1000;

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { ppid: Number(fields[1]), startTicks: Number(fields[19]) };
}

function children() {
  const byParent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { ppid } = stat(name);
      byParent.set(ppid, [...(byParent.get(ppid) ?? []), Number(name)]);
    } catch {
      // the process ended meanwhile
    }
  }
  return byParent;
}

function tree(pid, byParent = children()) {
  return [pid, ...(byParent.get(pid) ?? []).flatMap((child) => tree(child, byParent))];
}

function pssKb(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB$/m)[1]);
  } catch {
    return 0;
  }
}

function command(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].split('/').pop();
  } catch {
    return '?';
  }
}

async function measure(env) {
  const app = await launchApp({ env });
  try {
    const hostPid = app.pid;
    if (!hostPid) throw new Error('application process not found');
    const startedMs = bootEpochMs + (stat(hostPid).startTicks * 1000) / ticksPerSecond;
    const paintMs = await waitFor(
      () =>
        app.execute(`const paint = performance.getEntriesByName('first-contentful-paint')[0];
                     return paint ? performance.timeOrigin + paint.startTime : null;`),
      { what: 'first contentful paint' },
    );
    // The page shell paints a splash first; the interface is drawn once the splash is gone.
    const renderedMs = await waitFor(
      () =>
        app.execute(`const root = document.querySelector('#root');
                     const drawn = root && root.childNodes.length > 0 && !root.querySelector('.tdl-splash');
                     return drawn ? performance.timeOrigin + performance.now() : null;`),
      { what: 'the interface to render', interval: 50 },
    );
    await sleep(settleMs);
    const pids = tree(hostPid);
    const perProcess = pids.map((pid) => ({ name: command(pid), kb: pssKb(pid) }));
    return {
      firstPaintMs: Math.round(paintMs - startedMs),
      renderedMs: Math.round(renderedMs - startedMs),
      pssMb: perProcess.reduce((sum, p) => sum + p.kb, 0) / 1024,
      processes: perProcess.map((p) => `${p.name} ${(p.kb / 1024).toFixed(0)} MB`).join(', '),
    };
  } finally {
    await app.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function series(label, env) {
  const results = [];
  for (let i = 0; i < runs; i += 1) results.push(await measure(env));
  const summary = {
    label,
    firstPaintMs: median(results.map((r) => r.firstPaintMs)),
    renderedMs: median(results.map((r) => r.renderedMs)),
    pssMb: median(results.map((r) => r.pssMb)),
  };
  console.log(
    `${label.padEnd(10)} first paint ${String(summary.firstPaintMs).padStart(5)} ms   ` +
      `rendered ${String(summary.renderedMs).padStart(5)} ms   ` +
      `PSS ${summary.pssMb.toFixed(0).padStart(4)} MB   (${results.at(-1).processes})`,
  );
  return summary;
}

const bare = await series('bare page', { TINDRAL_BARE_PAGE: '1' });
const full = await series('interface', {});
console.log(
  `ratio      first paint ×${(full.firstPaintMs / bare.firstPaintMs).toFixed(2)}   ` +
    `rendered ×${(full.renderedMs / bare.renderedMs).toFixed(2)}   ` +
    `PSS ×${(full.pssMb / bare.pssMb).toFixed(2)}   (median of ${runs} runs each)`,
);
