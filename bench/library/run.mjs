#!/usr/bin/env node
// The library with 10,000 notes: the web build against the real notes service
// in headless Chromium. The notes go straight into the signed-in user's vault
// before the app starts and the notes list on the network is cut off, so the
// figures show the paint from the vault and the grid's scrolling alone.
//
//   npm run build:web && node bench/library/run.mjs     (NOTES=20000 to change the count)
//
// Prints the time from the start of the page to the list painted with cards,
// how many cards the page holds, and the frame times of a steady scroll.

import { openDevice, openLibrary, putVaultNotes, startWorkspaceService } from "../../e2e/workspace/session.mjs";

const COUNT = Number(process.env.NOTES ?? 10_000);
const SCROLL_MS = 4000;
const USER = { email: "bench@example.com", password: "a long bench password", name: "Bench" };

/** `count` synced notes, a few minutes apart: headings and text, every seventh a checklist. */
function benchNotes(count) {
  const start = Date.UTC(2026, 0, 1);
  const words = ["harbour", "lantern", "meadow", "granite", "orchard", "estuary", "willow", "ember"];
  return Array.from({ length: count }, (_, i) => {
    const stamp = new Date(start + i * 60_000).toISOString();
    const body = Array.from({ length: 40 }, (_, k) => words[(i + k) % words.length]).join(" ");
    return {
      id: `note-${start + i}-${(i + 100000).toString(36).slice(-6)}`,
      title: `Note ${i + 1} about ${words[i % words.length]}`,
      content: i % 7 === 0 ? `- [ ] first task ${i}\n- [x] done task\n- [ ] third` : `# Heading ${i}\n\n${body}`,
      category: i % 5 === 0 ? "Blogs" : "uncategorized",
      author: "Bench",
      createdAt: stamp,
      updatedAt: stamp,
      trashed: false,
      baseUpdatedAt: stamp,
      dirty: false,
      conflictServer: null,
    };
  });
}

const service = await startWorkspaceService([USER]);
const device = await openDevice(service);
try {
  const page = await device.page({ width: 1440, height: 900 });
  await openLibrary(page, service, USER);
  await putVaultNotes(page, benchNotes(COUNT));

  // The network's list would delete records the service does not hold; keep it out of the measurement.
  await page.route("**/api/notes**", (route) => route.abort());
  await page.addInitScript(() => {
    const seen = () => document.querySelectorAll("[data-note-card]").length > 1;
    const watch = () => {
      if (seen()) requestAnimationFrame(() => (window.__listPaintedAt = performance.now()));
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.reload();
  await page.waitForFunction(() => window.__listPaintedAt !== undefined, null, { timeout: 60_000 });
  const painted = await page.evaluate(() => window.__listPaintedAt);
  const shown = await page.locator(".tdl-sync-line").innerText();
  await page.waitForTimeout(1500);

  const frames = await page.evaluate(
    (duration) =>
      new Promise((resolve) => {
        const grid = document.querySelector(".tdl-grid");
        const times = [];
        let last = performance.now();
        const end = last + duration;
        const step = (now) => {
          times.push(now - last);
          last = now;
          grid.scrollTop += 40;
          if (now < end) requestAnimationFrame(step);
          else resolve({ times, cardsInPage: document.querySelectorAll("[data-note-card]").length, scrolled: grid.scrollTop });
        };
        requestAnimationFrame(step);
      }),
    SCROLL_MS,
  );

  const sorted = [...frames.times.slice(1)].sort((a, b) => a - b);
  const pct = (p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
  const slow = sorted.filter((t) => t > 25).length;
  console.log(`notes in the vault         ${COUNT}  (list line: "${shown}")`);
  console.log(`page start → list painted  ${painted.toFixed(0)} ms`);
  console.log(`cards in the page          ${frames.cardsInPage}`);
  console.log(`scroll frames              ${sorted.length} over ${SCROLL_MS} ms, ${frames.scrolled.toFixed(0)} px`);
  console.log(`frame time p50 / p95 / max ${pct(50).toFixed(1)} / ${pct(95).toFixed(1)} / ${sorted.at(-1).toFixed(1)} ms`);
  console.log(`frames over 25 ms          ${slow}`);
} finally {
  await device.close();
  await service.stop();
}
