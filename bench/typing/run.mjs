// Typing latency of the Focus Editor in headless Chromium, focus mode on:
// for notes of 20,000 and 100,000 words, the time from a key press to the
// next painted frame over a few hundred keys, and the time to open the note.
// Run: node bench/typing/run.mjs [keystrokes]
import { buildHarness } from "../../e2e/editor/buildHarness.mjs";
import { launchBrowser } from "../../e2e/lib/browser.mjs";
import { serveFolder } from "../../e2e/lib/staticServer.mjs";
import { rm } from "node:fs/promises";

const KEYSTROKES = Number(process.argv[2] ?? 300);
const SIZES = [
  { words: 20_000, goalMs: 8 },
  { words: 100_000, goalMs: 16 },
];

const VOCABULARY = "the quiet morning light fell across a desk where notes waited calmly for words to arrive and settle".split(" ");

/** A note of about `words` words: paragraphs of a few sentences, with headings and lists between. */
function makeNote(words) {
  const blocks = [];
  let count = 0;
  let n = 0;
  while (count < words) {
    n++;
    if (n % 12 === 0) {
      blocks.push(`## Section ${n / 12}`);
      count += 2;
      continue;
    }
    if (n % 7 === 0) {
      blocks.push(["- first item here", "- second item here", "- [ ] a task to do"].join("\n"));
      count += 12;
      continue;
    }
    const sentences = [];
    for (let s = 0; s < 4; s++) {
      const length = 10 + ((n + s) % 7);
      const sentence = Array.from({ length }, (_, i) => VOCABULARY[(n * 7 + s * 3 + i) % VOCABULARY.length]).join(" ");
      sentences.push(sentence[0].toUpperCase() + sentence.slice(1) + ".");
      count += length;
    }
    blocks.push(sentences.join(" "));
  }
  return blocks.join("\n\n");
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(browser, origin, words) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1200, height: 900 });
  await page.addInitScript((value) => {
    window.__harnessConfig = { value, focusMode: true };
  }, makeNote(words));
  await page.goto(`${origin}/`);
  const openMs = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () =>
          document.querySelector(".ProseMirror") ? requestAnimationFrame(() => resolve(performance.now())) : setTimeout(check, 1);
        check();
      }),
  );

  // Caret in the middle of the note, in a paragraph.
  await page.evaluate(() => {
    const editor = document.querySelector(".ProseMirror").editor;
    const middle = Math.floor(editor.state.doc.content.size / 2);
    let at = null;
    editor.state.doc.descendants((node, pos) => {
      if (at === null && pos >= middle && node.type.name === "paragraph" && node.textContent.length > 40) at = pos + 20;
      return at === null;
    });
    editor.commands.focus();
    editor.commands.setTextSelection(at);
    // Each key press: from the event to the frame that shows it (the task after the next animation frame),
    // which includes the wait for that frame; and the work alone: the editor's handling of the key
    // (from the key event until the typed text has bubbled past the editor) plus the frame's work
    // (animation-frame callbacks, style, layout, paint).
    window.__latencies = [];
    window.__work = [];
    let handling = 0;
    let keyTask = 0;
    document.addEventListener("beforeinput", () => (keyTask = performance.now() - handling));
    document.addEventListener(
      "keydown",
      (event) => {
        const start = event.timeStamp;
        handling = performance.now();
        keyTask = 0;
        requestAnimationFrame(() => {
          const frame = performance.now();
          const handled = keyTask;
          setTimeout(() => {
            window.__latencies.push(performance.now() - start);
            window.__work.push(handled + performance.now() - frame);
          }, 0);
        });
      },
      { capture: true },
    );
  });
  await page.waitForTimeout(500);

  const text = "and then a few more words. Typing goes on here. ";
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press(text[i % text.length] === " " ? "Space" : text[i % text.length]);
    await page.waitForTimeout(20);
  }
  await page.waitForTimeout(200);
  const latencies = (await page.evaluate(() => window.__latencies)).sort((a, b) => a - b);
  const work = (await page.evaluate(() => window.__work)).sort((a, b) => a - b);
  const written = await page.evaluate(() => window.__harness.changes.at(-1)?.length ?? 0);
  await page.close();
  return { openMs, latencies, work, written };
}

const dir = await buildHarness();
const server = await serveFolder(dir);
const browser = await launchBrowser();
try {
  for (const { words, goalMs } of SIZES) {
    const { openMs, latencies, work, written } = await measure(browser, server.origin, words);
    const p50 = percentile(latencies, 50);
    const p95 = percentile(latencies, 95);
    console.log(
      `${words} words: open ${openMs.toFixed(0)} ms; key to frame over ${latencies.length} keys ` +
        `p50 ${p50.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms (goal p95 < ${goalMs} ms: ${p95 < goalMs ? "met" : "missed"}); ` +
        `work per key p50 ${percentile(work, 50).toFixed(1)} ms, p95 ${percentile(work, 95).toFixed(1)} ms; body ${written} chars`,
    );
  }
} finally {
  await browser.close();
  server.close();
  await rm(dir, { recursive: true, force: true });
}
