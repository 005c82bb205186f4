// The note page's reading and navigation tools around the Focus Editor:
// typography kept on the device and search over the whole of a long note.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { buildHarness } from "./buildHarness.mjs";
import { launchBrowser } from "../lib/browser.mjs";
import { serveFolder } from "../lib/staticServer.mjs";

let dir;
let server;
let browser;

before(async () => {
  dir = await buildHarness({ root: fileURLToPath(new URL("./noteTools", import.meta.url)) });
  server = await serveFolder(dir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (dir) await rm(dir, { recursive: true, force: true });
});

async function open(config = {}, { beforeLoad } = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.addInitScript((c) => {
    window.__harnessConfig = c;
  }, config);
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await page.goto(`${server.origin}/`);
  await page.locator(".ProseMirror").waitFor();
  return page;
}

const editorFont = (page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.querySelector(".tdl-prose"));
    return { size: style.fontSize, lineHeight: style.lineHeight, family: style.fontFamily };
  });

/** Whether the element matching `selector` lies within the viewport. */
const inView = (page, selector) =>
  page.evaluate((selector) => {
    const element = document.querySelector(selector);
    if (!element) return false;
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.top >= 0 && box.bottom <= innerHeight;
  }, selector);

/** Polls `check` until it holds; gives up after about a minute. */
async function waitUntil(page, check, what) {
  for (let tries = 0; tries < 1200; tries++) {
    if (await check()) return;
    await page.waitForTimeout(50);
  }
  throw new Error(`gave up waiting for ${what}`);
}

test("typography: keys and buttons change the writing at once, it survives a reload, and the panel keeps its bounds", async () => {
  const page = await open({ value: "Some words." });
  assert.deepEqual(await editorFont(page), { size: "20px", lineHeight: "32px", family: '"iA Writer Duo", ui-monospace, monospace' });
  await page.getByRole("button", { name: "Open typography" }).click();
  await page.getByRole("dialog", { name: "Typography" }).waitFor();
  await page.keyboard.press("ArrowRight"); // font row: Duo to Quattro
  await page.keyboard.press("ArrowRight"); // stops at Quattro
  await page.keyboard.press("ArrowDown");
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(() => document.querySelector(".tdl-prose").style.fontSize === "23px");
  assert.equal(await page.locator("[data-value=lineHeight]").textContent(), "1.55");
  assert.match((await editorFont(page)).family, /iA Writer Quattro/);
  await page.keyboard.press("Escape");
  await page.getByRole("dialog", { name: "Typography" }).waitFor({ state: "detached" });

  await page.reload();
  await page.locator(".ProseMirror").waitFor();
  const reloaded = await editorFont(page);
  assert.equal(reloaded.size, "23px");
  assert.match(reloaded.family, /iA Writer Quattro/);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("tdl-typography-v2"))), {
    font: "quattro",
    fontSize: 23,
    lineHeight: 1.55,
    letterSpacing: 0.02,
  });
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test("typography: a size beyond the panel's bounds, set by the editor's keys, comes back to 48 on the panel's +", async () => {
  const page = await open(
    { value: "Words." },
    { beforeLoad: () => localStorage.setItem("tdl-typography-v2", JSON.stringify({ fontSize: 58 })) },
  );
  await page.locator(".ProseMirror").click();
  await page.keyboard.press("Control+=");
  await page.waitForFunction(() => document.querySelector(".tdl-prose").style.fontSize === "60px");
  await page.getByRole("button", { name: "Open typography" }).click();
  await page.getByRole("button", { name: "Increase Font size" }).click();
  await page.waitForFunction(() => document.querySelector(".tdl-prose").style.fontSize === "48px");
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test("search finds a word far below the drawn blocks of a 20,000-word note and scrolls it into view; Escape clears it", async () => {
  const words = "the quick brown fox jumps over a lazy dog while rain falls".split(" ");
  const paragraphs = Array.from({ length: 800 }, (_, p) => Array.from({ length: 25 }, (_, w) => words[(p + w) % words.length]).join(" ") + ".");
  paragraphs.splice(780, 0, "Here lies the Zanzibar marker, twice: zanzibar.");
  const page = await open({ value: paragraphs.join("\n\n") });
  assert.equal(await page.locator(".ProseMirror p", { hasText: "Zanzibar" }).count(), 0, "the far paragraph starts as a stand-in");
  await page.getByRole("button", { name: "Open search" }).click();
  const field = page.getByPlaceholder("Search in note…");
  await field.waitFor();
  await waitUntil(page, async () => (await page.evaluate(() => document.activeElement?.placeholder)) === "Search in note…", "focus");
  await field.pressSequentially("zanzibar");
  await page.locator(".tdl-search-count", { hasText: "1 / 2" }).waitFor();
  await waitUntil(page, () => inView(page, ".tdl-search-active"), "the active match in view");
  await field.press("Enter");
  await page.locator(".tdl-search-count", { hasText: "2 / 2" }).waitFor();
  await field.press("Enter");
  await page.locator(".tdl-search-count", { hasText: "1 / 2" }).waitFor();
  await field.press("Shift+Enter");
  await page.locator(".tdl-search-count", { hasText: "2 / 2" }).waitFor();
  await field.fill("no such word");
  await page.locator(".tdl-search-count", { hasText: "no matches" }).waitFor();
  await field.fill("zanzibar");
  await page.locator(".tdl-search-count", { hasText: "1 / 2" }).waitFor();
  await field.press("Escape");
  await page.getByRole("search").waitFor({ state: "detached" });
  assert.equal(await page.locator(".tdl-search, .tdl-search-active").count(), 0);
  await page.close();
});
