// Opens the editor harness in a fresh page with the given configuration.
import { buildHarness } from "./buildHarness.mjs";
import { launchBrowser } from "../lib/browser.mjs";
import { serveFolder } from "../lib/staticServer.mjs";
import { rm } from "node:fs/promises";

export async function startHarness() {
  const dir = await buildHarness();
  const server = await serveFolder(dir);
  const browser = await launchBrowser();
  return {
    async open(config = {}, { viewport = { width: 1000, height: 800 }, beforeLoad } = {}) {
      const page = await browser.context.newPage();
      await page.setViewportSize(viewport);
      await page.addInitScript((c) => {
        window.__harnessConfig = c;
      }, config);
      if (beforeLoad) await page.addInitScript(beforeLoad);
      await page.goto(`${server.origin}/`);
      await page.locator(".ProseMirror").waitFor();
      return page;
    },
    async close() {
      await browser.close();
      server.close();
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/** Runs `fn(editor, arg)` in the page against the TipTap editor behind the editable element. */
export function withEditor(page, fn, arg) {
  return page.evaluate(
    ([source, value]) => {
      const editor = document.querySelector(".ProseMirror").editor;
      return new Function("editor", "arg", `return (${source})(editor, arg)`)(editor, value);
    },
    [fn.toString(), arg],
  );
}

export const lastChange = (page) => page.evaluate(() => window.__harness.changes.at(-1));

/** Waits for `n` animation frames of the page. */
export const frames = (page, n = 3) =>
  page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : resolve());
        step(n);
      }),
    n,
  );
