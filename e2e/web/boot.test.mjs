// The page boots in both builds: splash first, then the window's root; the
// desktop build talks to a stand-in host bridge here.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "../lib/browser.mjs";
import { serveFolder } from "../lib/staticServer.mjs";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const API_ORIGIN = "http://127.0.0.1:8787";

// A stand-in for the host bridge: a window label and a recorder of commands.
function fakeHost(label) {
  return `
    window.__TINDRAL_HOST__ = { label: ${JSON.stringify(label)} };
    window.__hostCalls = [];
    window.webkit = { messageHandlers: { tindral: { postMessage: async (msg) => {
      window.__hostCalls.push(msg);
      if (msg.cmd === "clerk_fetch") {
        return msg.args.url.endsWith("/v1/sign_out")
          ? { status: 204, headers: [], body: "" }
          : { status: 200, headers: [["content-type", "text/plain"], ["x-auth", "1"]], body: "hello" };
      }
      return null;
    } } } };`;
}

describe("interface boot", () => {
  let browser, web, desktop;
  before(async () => {
    browser = await launchBrowser();
    web = await serveFolder(`${repo}/dist/web`);
    desktop = await serveFolder(`${repo}/dist/desktop`);
  });
  after(async () => {
    await browser?.close();
    web?.close();
    desktop?.close();
  });

  test("the web build renders the main root from its own origin only", async () => {
    const page = await browser.context.newPage();
    const foreign = [];
    page.on("request", (r) => {
      if (!r.url().startsWith(web.origin) && !r.url().startsWith("data:")) foreign.push(r.url());
    });
    await page.goto(`${web.origin}/`);
    await page.getByTestId("app-root").waitFor();
    assert.equal(await page.locator(".tdl-splash").count(), 0);
    assert.equal(await page.locator(".tdl-drag-strip").count(), 0, "no drag strip outside the desktop");
    await page.evaluate(() => document.fonts.ready);
    assert.ok(await page.evaluate(() => document.fonts.check('16px "IBM Plex Sans"')));
    assert.deepEqual(foreign, []);
    await page.close();
  });

  test("the stored dark theme is applied before the interface renders", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(() => localStorage.setItem("brevora-theme", "dark"));
    // Hold the interface back until the splash has been looked at.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/assets/*.js", async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(`${web.origin}/`, { waitUntil: "commit" });
    await page.waitForSelector(".tdl-splash");
    const splash = await page.evaluate(() => ({
      dark: document.documentElement.classList.contains("dark"),
      scheme: document.documentElement.style.colorScheme,
      bg: getComputedStyle(document.querySelector(".tdl-splash")).backgroundColor,
    }));
    release();
    assert.deepEqual(splash, { dark: true, scheme: "dark", bg: "rgb(26, 26, 26)" });
    await page.close();
  });

  test("the capture role renders the capture root on a transparent page", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(fakeHost("capture"));
    await page.goto(`${desktop.origin}/`);
    await page.getByTestId("capture-root").waitFor();
    const backgrounds = await page.evaluate(() => [
      getComputedStyle(document.documentElement).backgroundColor,
      getComputedStyle(document.body).backgroundColor,
    ]);
    assert.deepEqual(backgrounds, ["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);
    await page.close();
  });

  test("the main role sends /api/ calls to the API origin and auth calls through the host", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(fakeHost("main"));
    const apiHits = [];
    await page.route(`${API_ORIGIN}/api/**`, async (route) => {
      const r = route.request();
      apiHits.push({ url: r.url(), method: r.method(), body: r.postDataBuffer()?.toString() ?? null, auth: r.headers()["authorization"] });
      await route.fulfill({ status: 200, contentType: "application/json", body: "[]", headers: { "access-control-allow-origin": "*", "access-control-allow-headers": "*" } });
    });
    await page.goto(`${desktop.origin}/note/some-slug`);
    await page.getByTestId("app-root").waitFor();
    assert.equal(await page.locator(".tdl-drag-strip").count(), 1);

    const results = await page.evaluate(async () => {
      const callsAtBoot = window.__hostCalls.length;
      const list = await fetch("/api/notes");
      const created = await fetch(new Request(`${location.origin}/api/notes`, {
        method: "POST",
        headers: { Authorization: "Bearer abc", "Content-Type": "application/json" },
        body: '{"id":"note-1"}',
      }));
      const session = await fetch("http://auth.localhost:8787/v1/session", { method: "GET" });
      const signOut = await fetch("http://auth.localhost:8787/v1/sign_out", { method: "POST", body: "x" });
      return {
        list: await list.json(),
        created: created.status,
        session: [session.status, await session.text(), session.headers.get("x-auth")],
        signOut: [signOut.status, await signOut.text()],
        calls: window.__hostCalls.slice(callsAtBoot).filter((c) => c.cmd === "clerk_fetch").map((c) => [c.args.method, c.args.url, c.args.body]),
      };
    });
    assert.deepEqual(results.list, []);
    assert.equal(results.created, 200);
    assert.deepEqual(apiHits.map((h) => [h.method, h.url]), [
      ["GET", `${API_ORIGIN}/api/notes`],
      ["POST", `${API_ORIGIN}/api/notes`],
    ]);
    assert.equal(apiHits[1].body, '{"id":"note-1"}');
    assert.equal(apiHits[1].auth, "Bearer abc");
    assert.deepEqual(results.session, [200, "hello", "1"]);
    assert.deepEqual(results.signOut, [204, ""]);
    assert.deepEqual(results.calls, [
      ["GET", "http://auth.localhost:8787/v1/session", null],
      ["POST", "http://auth.localhost:8787/v1/sign_out", "x"],
    ]);
    await page.close();
  });

  test("a primary press on the top strip asks the host to move the window; other buttons do not", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(fakeHost("main"));
    await page.goto(`${desktop.origin}/`);
    await page.getByTestId("app-root").waitFor();
    for (const button of ["right", "middle", "left"]) {
      await page.mouse.move(300, 10);
      await page.mouse.down({ button });
      await page.mouse.up({ button });
    }
    const drags = await page.evaluate(() => window.__hostCalls.filter((c) => c.cmd === "window.start_dragging").length);
    assert.equal(drags, 1);
    await page.close();
  });
});
