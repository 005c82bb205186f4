// Typing latency of the Focus Editor in headless Chromium, focus mode on:
// for notes of 20,000 and 100,000 words, the time from a key press to the
// next painted frame over a few hundred keys, and the time to open the note.
//
// The figures come from the browser's own record of each key ("EventLatency"
// in a trace): "key to painted frame" runs from the key event's creation to
// the commit of the frame that shows it, the page's main thread having
// handled the key and painted (style, layout, paint); "key to presented
// frame" goes on until that frame is on screen, after raster and the display
// compositor, which here run in software on the same few cores; "handling
// the key" is the main thread's time on the key event alone.
//
// Each size is measured with the browser's usual 60 Hz frame clock, where the
// frame waits for the clock's next tick (the display's cadence, not the
// editor's work), and with the frame rate unlimited
// (--disable-frame-rate-limit, --disable-gpu-vsync), where a frame follows as
// soon as the work is done. The goal applies to "key to painted frame" with
// the frame rate unlimited.
//
// Every row is followed by the same text in a reference: a bare rich text
// view (reference/), paragraphs only, no plugins or decorations, typed into
// by the browser itself. It shows what a key costs in this browser on this
// machine whatever the editor does.
//
// Run: node bench/typing/run.mjs [keystrokes] [--profile] [--focus-off] [--words=500,20000]
// --profile also records 60 keys per size (frame rate unlimited) and prints
// where their time goes: trace events by self time, and the editor's
// functions by self time and with what they call. A profile inflates the
// browser's own functions (Selection.collapse above all); the figures above
// are taken without one.
import { buildHarness } from "../../e2e/editor/buildHarness.mjs";
import { launchBrowser } from "../../e2e/lib/browser.mjs";
import { serveFolder } from "../../e2e/lib/staticServer.mjs";
import { rm } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { EVENT_LATENCY_CATEGORIES, keyLatencies } from "./eventLatency.mjs";
import { functionSelfTimes, functionTotalTimes, top } from "../cpuProfile.mjs";

const options = process.argv.slice(2);
const PROFILE = options.includes("--profile");
// --focus-off: focus mode off, to see what the dimming costs.
const FOCUS_MODE = !options.includes("--focus-off");
const KEYSTROKES = Number(options.find((option) => /^\d+$/.test(option)) ?? 300);
const PROFILED_KEYSTROKES = 60;
const GOALS = [
  { words: 20_000, goalMs: 8 },
  { words: 100_000, goalMs: 16 },
];
// --words=500,20000: other sizes (a short note shows what any key costs on this machine).
const wordsOption = options.find((option) => option.startsWith("--words="));
const SIZES = wordsOption
  ? wordsOption.slice("--words=".length).split(",").map((words) => GOALS.find((goal) => goal.words === Number(words)) ?? { words: Number(words) })
  : GOALS;
const FRAME_CLOCKS = [
  { name: "60 Hz frame clock", args: [] },
  { name: "frame rate unlimited", args: ["--disable-frame-rate-limit", "--disable-gpu-vsync"] },
];

const VOCABULARY = "the quiet morning light fell across a desk where notes waited calmly for words to arrive and settle".split(" ");
const TYPED = "and then a few more words. Typing goes on here. ";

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

/** Opens a note of `words` words with the caret in a paragraph in its middle; resolves with the page and its opening time. */
async function openNote(browser, origin, words) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1200, height: 900 });
  await page.addInitScript((config) => {
    window.__harnessConfig = config;
  }, { value: makeNote(words), focusMode: FOCUS_MODE });
  await page.goto(`${origin}/`);
  const openMs = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () =>
          document.querySelector(".ProseMirror") ? requestAnimationFrame(() => resolve(performance.now())) : setTimeout(check, 1);
        check();
      }),
  );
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
  });
  await page.waitForTimeout(500);
  return { page, openMs };
}

async function typeKeys(page, count) {
  for (let i = 0; i < count; i++) {
    const key = TYPED[i % TYPED.length];
    await page.keyboard.press(key === " " ? "Space" : key);
    await page.waitForTimeout(20);
  }
  await page.waitForTimeout(200);
}

/** Records a trace of `categories` on `page` while `during(cdp)` runs; resolves with its events and what `during` gave. */
async function traced(page, categories, during) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.start", { categories, transferMode: "ReportEvents" });
  const result = await during(cdp);
  await cdp.send("Tracing.end");
  await done;
  return { events, result };
}

async function measure(browser, origin, words) {
  const { page, openMs } = await openNote(browser, origin, words);
  const { events } = await traced(page, EVENT_LATENCY_CATEGORIES, () => typeKeys(page, KEYSTROKES));
  const keys = keyLatencies(events);
  const written = await page.evaluate(() => window.__harness.changes.at(-1)?.length ?? 0);
  await page.close();
  const sortedValues = (name) => keys.map((key) => key[name]).sort((a, b) => a - b);
  return {
    openMs,
    keys: keys.length,
    painted: sortedValues("painted"),
    presented: sortedValues("presented"),
    handling: sortedValues("handling"),
    written,
  };
}

/** Self time of each trace event name on the page's main thread, and of each function in the page's script. */
async function profile(browser, origin, words) {
  const { page } = await openNote(browser, origin, words);
  const { events, result: cpu } = await traced(page, "devtools.timeline", async (cdp) => {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
    await cdp.send("Profiler.start");
    await typeKeys(page, PROFILED_KEYSTROKES);
    return (await cdp.send("Profiler.stop")).profile;
  });
  await page.close();
  return { trace: traceSelfTimes(events), script: functionSelfTimes(cpu), calls: functionTotalTimes(cpu) };
}

/** Milliseconds of self time per event name on the busiest renderer main thread. */
function traceSelfTimes(events) {
  const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  const complete = events
    .filter((e) => e.ph === "X" && e.pid === main?.pid && e.tid === main?.tid && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const totals = new Map();
  const open = [];
  for (const event of complete) {
    while (open.length && open.at(-1).ts + open.at(-1).dur <= event.ts) open.pop();
    const parent = open.at(-1);
    if (parent) totals.set(parent.name, (totals.get(parent.name) ?? 0) - event.dur / 1000);
    totals.set(event.name, (totals.get(event.name) ?? 0) + event.dur / 1000);
    open.push(event);
  }
  return totals;
}

const figures = (values) => `p50 ${percentile(values, 50).toFixed(1)} ms, p95 ${percentile(values, 95).toFixed(1)} ms`;

function report(label, { openMs, keys, painted, presented, handling }, goalMs, tail = "") {
  const p95 = percentile(painted, 95);
  const goal = goalMs ? ` (goal p95 < ${goalMs} ms: ${p95 < goalMs ? "met" : "missed"})` : "";
  console.log(
    `  ${label}: open ${openMs.toFixed(0)} ms; over ${keys} keys: key to painted frame ${figures(painted)}${goal}; ` +
      `key to presented frame ${figures(presented)}; handling the key ${figures(handling)}${tail}`,
  );
}

const editorDir = await buildHarness({ minify: !PROFILE });
const referenceDir = await buildHarness({ root: fileURLToPath(new URL("./reference", import.meta.url)) });
const editor = await serveFolder(editorDir);
const reference = await serveFolder(referenceDir);
try {
  for (const clock of FRAME_CLOCKS) {
    const browser = await launchBrowser({ args: clock.args });
    try {
      console.log(`${clock.name}:`);
      for (const { words, goalMs } of SIZES) {
        const measured = await measure(browser, editor.origin, words);
        report(`${words} words`, measured, clock.args.length ? goalMs : undefined, `; body ${measured.written} chars`);
        report(`${words} words, reference`, await measure(browser, reference.origin, words));
      }
      if (PROFILE && clock.args.length) {
        for (const { words } of SIZES) {
          const { trace, script, calls } = await profile(browser, editor.origin, words);
          console.log(`  ${words} words, where ${PROFILED_KEYSTROKES} keys' time goes (self time, main thread):`);
          console.log(top(trace, 14, PROFILED_KEYSTROKES, "ms/key"));
          console.log(`  ${words} words, script functions (self time):`);
          console.log(top(script, 14, PROFILED_KEYSTROKES, "ms/key"));
          console.log(`  ${words} words, script functions (total time, with what they call):`);
          console.log(top(calls, 40, PROFILED_KEYSTROKES, "ms/key"));
        }
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  editor.close();
  reference.close();
  await rm(editorDir, { recursive: true, force: true });
  await rm(referenceDir, { recursive: true, force: true });
}
