// The Action Puck on its own in headless Chromium: each way of choosing runs
// the chosen action exactly once, and the dial sits inside the window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { buildHarness } from "./buildHarness.mjs";
import { launchBrowser } from "../lib/browser.mjs";
import { serveFolder } from "../lib/staticServer.mjs";

const root = fileURLToPath(new URL("./puck", import.meta.url));
const SECTIONS = ["search", "ai", "read", "theme", "sound", "download", "print", "delete", "typography"];

describe("the action puck", () => {
  let dir, server, browser;
  before(async () => {
    dir = await buildHarness({ root });
    server = await serveFolder(dir);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    server?.close();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function open(config = {}, viewport = { width: 1000, height: 700 }) {
    const page = await browser.context.newPage();
    await page.setViewportSize(viewport);
    await page.addInitScript((c) => {
      window.__puckConfig = c;
    }, config);
    await page.goto(`${server.origin}/`);
    await page.getByRole("button", { name: "Open" }).waitFor();
    return page;
  }
  const dial = (page) => page.getByRole("menu", { name: "Note actions" });
  const record = (page) => page.evaluate(() => window.__puck);

  /** The window point at `distance` px from the dial's centre on section `index`'s middle. */
  async function sectionPoint(page, index, distance = 84) {
    const box = await dial(page).boundingBox();
    const angle = ((291 + 40 * index + 20) * Math.PI) / 180;
    return { x: box.x + box.width / 2 + distance * Math.cos(angle), y: box.y + box.height / 2 + distance * Math.sin(angle) };
  }

  test("by keyboard: each arrow moves the pick, wrapping round, and Enter runs it once", async () => {
    const page = await open();
    await page.getByRole("button", { name: "Open" }).click();
    await dial(page).waitFor();
    if (process.env.E2E_SCREENSHOT_DIR) {
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowLeft");
      await page.waitForTimeout(800);
      await page.screenshot({ path: `${process.env.E2E_SCREENSHOT_DIR}/action-puck.png` });
    }
    for (const [keys, label] of [
      [["ArrowRight", "ArrowRight"], "Run: Read"],
      [["ArrowLeft", "ArrowUp", "ArrowUp"], "Run: Typography"],
      [["ArrowDown"], "Run: Search"],
    ]) {
      for (const key of keys) await page.keyboard.press(key);
      await page.getByRole("button", { name: label }).waitFor();
    }
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await dial(page).waitFor({ state: "detached" });
    assert.deepEqual(await record(page), { actions: ["ai"], closes: 1 });
    await page.close();
  });

  test("by a held right press: a release over a section after 180 ms runs it once; an early release keeps the dial open", async () => {
    const page = await open();
    await page.mouse.move(500, 350);
    await page.mouse.down({ button: "right" });
    await dial(page).waitFor();
    const print = await sectionPoint(page, 6, 55);
    await page.mouse.move(print.x, print.y, { steps: 4 });
    await page.getByRole("button", { name: "Run: Print" }).waitFor();
    await page.waitForTimeout(250);
    await page.mouse.up({ button: "right" });
    await dial(page).waitFor({ state: "detached" });
    assert.deepEqual(await record(page), { actions: ["print"], closes: 1 });

    // Released without a section under the pointer: the dial stays for clicking, and a click runs the section.
    await page.mouse.move(300, 300);
    await page.mouse.down({ button: "right" });
    await dial(page).waitFor();
    await page.mouse.up({ button: "right" });
    assert.equal(await dial(page).count(), 1);
    const theme = await sectionPoint(page, 3);
    await page.mouse.click(theme.x, theme.y);
    await dial(page).waitFor({ state: "detached" });
    assert.deepEqual(await record(page), { actions: ["print", "theme"], closes: 2 });
    await page.close();
  });

  test("the wheel steps one section per turn; a press outside the dial closes it without an action", async () => {
    const page = await open();
    await page.getByRole("button", { name: "Open" }).click();
    await dial(page).waitFor();
    const box = await dial(page).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 100);
    await page.getByRole("button", { name: "Run: Insights" }).waitFor();
    await page.waitForTimeout(150);
    await page.mouse.wheel(0, -100);
    await page.getByRole("button", { name: "Run: Search" }).waitFor();
    await page.mouse.click(10, 690);
    await dial(page).waitFor({ state: "detached" });
    assert.deepEqual(await record(page), { actions: [], closes: 1 });
    await page.close();
  });

  test("an unavailable action is listed but never runs; restore mode offers Restore", async () => {
    const page = await open({ unavailable: ["read"], restoreMode: true });
    await page.getByRole("button", { name: "Open" }).click();
    await dial(page).waitFor();
    const items = await page.getByRole("menuitem").evaluateAll((els) =>
      els.map((e) => [e.getAttribute("aria-label"), e.getAttribute("aria-disabled")]),
    );
    assert.equal(items.length, SECTIONS.length);
    assert.deepEqual(items[2], ["Read", "true"]);
    assert.deepEqual(items[7], ["Restore", null]);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Enter");
    assert.equal(await dial(page).count(), 1);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Enter");
    await dial(page).waitFor({ state: "detached" });
    assert.deepEqual(await record(page), { actions: ["theme"], closes: 1 });
    await page.close();
  });

  test("held near the window's corner, the dial stays 12 px inside", async () => {
    const page = await open({}, { width: 800, height: 600 });
    for (const [x, y, left, top] of [
      [5, 5, 12, 12],
      [795, 595, 800 - 12 - 224, 600 - 12 - 224],
    ]) {
      await page.mouse.click(x, y, { button: "right" });
      await dial(page).waitFor();
      const placed = await dial(page).evaluate((el) => [parseFloat(el.style.left), parseFloat(el.style.top)]);
      assert.deepEqual(placed, [left, top]);
      await page.keyboard.press("Escape");
      await dial(page).waitFor({ state: "detached" });
    }
    await page.close();
  });
});
