// The desktop build's sign-in screen in Chromium, with a stand-in for the host
// bridge whose clerk_fetch carries requests to the real notes service and keeps
// the session cookie the way the host's cookie proxy does.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "../lib/browser.mjs";
import { serveFolder } from "../lib/staticServer.mjs";
import { startNotesService } from "./notesService.mjs";
import { openAccountMenu, expectSignedInAs } from "./accountMenu.mjs";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };

const standInHost = `
  window.__TINDRAL_HOST__ = { label: "main" };
  window.__hostCalls = [];
  window.__currentLinks = JSON.parse(sessionStorage.getItem("test-current-links") ?? "null");
  window.webkit = { messageHandlers: { tindral: { postMessage: async (msg) => {
    window.__hostCalls.push(msg);
    switch (msg.cmd) {
      case "clerk_fetch": return window.__clerkFetch(msg.args);
      case "deep_link.get_current": return window.__currentLinks;
      case "opener.open_url": if (window.__openerFails) throw "no browser"; return null;
      default: return null;
    }
  } } } };`;

/** What the host's cookie proxy does, in Node: forward to the sign-in host and keep its cookie. */
function cookieProxy(service) {
  let cookie = null;
  return async ({ method, url, headers, body }) => {
    const target = new URL(url);
    assert.equal(target.hostname, "auth.localhost");
    const forwarded = Object.fromEntries(headers.filter(([n]) => !["host", "origin", "cookie"].includes(n.toLowerCase())));
    const answer = await service.auth({
      method,
      path: target.pathname + target.search,
      headers: { ...forwarded, ...(cookie ? { cookie } : {}), origin: "tindral-app://app" },
      body,
    });
    for (const line of answer.headers["set-cookie"] ?? []) {
      const pair = line.split(";")[0];
      cookie = /Max-Age=0/i.test(line) ? null : pair;
    }
    const out = [];
    for (let i = 0; i < answer.rawHeaders.length; i += 2) {
      if (!["set-cookie", "content-length", "transfer-encoding"].includes(answer.rawHeaders[i].toLowerCase())) {
        out.push([answer.rawHeaders[i].toLowerCase(), answer.rawHeaders[i + 1]]);
      }
    }
    return { status: answer.status, headers: out, body: answer.body };
  };
}

describe("desktop sign-in screen", () => {
  let service, browser, app;
  before(async () => {
    service = await startNotesService({ webRoot: `${repo}/dist/web`, users: [ADA] });
    browser = await launchBrowser();
    app = await serveFolder(`${repo}/dist/desktop`);
  });
  after(async () => {
    await browser?.close();
    app?.close();
    await service?.stop();
  });

  /** A ticket as the browser page gets it: signed in, bearer token, then the desktop ticket. */
  async function issueTicket() {
    const signIn = await service.auth({
      method: "POST",
      path: "/v1/sign_in",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: ADA.email, password: ADA.password }),
    });
    const cookie = signIn.headers["set-cookie"][0].split(";")[0];
    const { token } = JSON.parse((await service.auth({ method: "POST", path: "/v1/tokens", headers: { cookie } })).body);
    const answer = await fetch(`${service.origin}/api/keys?action=desktop-signin-token`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}` },
    });
    assert.equal(answer.status, 200);
    return (await answer.json()).ticket;
  }

  const link = (ticket) => `tindral://auth?ticket=${encodeURIComponent(ticket)}`;

  async function openApp({ currentLinks = null } = {}) {
    const page = await browser.context.newPage();
    await page.exposeFunction("__clerkFetch", cookieProxy(service));
    if (currentLinks) {
      // Kept across reloads, like the host's record of the links the app was opened with.
      await page.addInitScript((links) => {
        if (!sessionStorage.getItem("test-current-links")) sessionStorage.setItem("test-current-links", JSON.stringify(links));
      }, currentLinks);
    }
    await page.addInitScript(standInHost);
    // The desktop build calls the notes service on its default address; send that to this test's service.
    await page.route("http://127.0.0.1:8787/**", async (route) => {
      const cors = {
        "access-control-allow-origin": app.origin,
        "access-control-allow-headers": "authorization, content-type",
        "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
      };
      if (route.request().method() === "OPTIONS") return route.fulfill({ status: 204, headers: cors });
      const { pathname, search } = new URL(route.request().url());
      const response = await route.fetch({ url: `${service.origin}${pathname}${search}` });
      await route.fulfill({ response, headers: { ...response.headers(), ...cors } });
    });
    await page.goto(`${app.origin}/`);
    return page;
  }

  const deliverLinks = (page, urls) =>
    page.evaluate((payload) => {
      window.dispatchEvent(new CustomEvent("tindral-host-event", { detail: { event: "tindral://deep-link", payload } }));
    }, urls);

  const calls = (page, cmd) => page.evaluate((c) => window.__hostCalls.filter((m) => m.cmd === c).map((m) => m.args), cmd);

  test("a cold start from a sign-in link signs in, stays signed in on reload, and signs out to the sign-in screen", async () => {
    const ticket = await issueTicket();
    const page = await openApp({ currentLinks: ["file:///tmp/a.md", link(ticket)] });
    await expectSignedInAs(page, ADA.name);
    assert.match(page.url(), /#\/home$/);
    assert.deepEqual(
      (await page.evaluate(() => window.__hostCalls.map((m) => m.cmd))).filter((c) => c.startsWith("window.")),
      ["window.show", "window.unminimize", "window.set_focus"],
    );

    await page.reload();
    await expectSignedInAs(page, ADA.name);
    assert.match(page.url(), /#\/home$/);

    await openAccountMenu(page);
    await page.getByRole("menuitem", { name: "Sign out" }).click();
    await page.getByRole("button", { name: "Continue in browser" }).waitFor();
    assert.match(page.url(), /#\/login$/);
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole("alert").count(), 0, "the spent ticket of the cold start is not offered again");
    await page.close();
  });

  test("Continue in browser opens the hand-off page and the ticket that comes back signs in", async () => {
    const page = await openApp();
    const button = page.getByRole("button", { name: "Continue in browser" });
    await button.click();
    await page.getByRole("button", { name: "Waiting for your browser…" }).waitFor();
    assert.ok(await page.getByRole("button", { name: "Waiting for your browser…" }).isDisabled());
    const opened = await calls(page, "opener.open_url");
    assert.equal(opened.length, 1);
    assert.equal(new URL(opened[0].url).pathname, "/desktop-auth");

    await deliverLinks(page, [link("not-a-real-ticket")]);
    await page.getByText("Sign-in failed: the ticket is invalid, expired or already used").waitFor();
    await button.waitFor();
    assert.ok(await button.isEnabled());

    await button.click();
    await deliverLinks(page, ["https://example.com/?ticket=x", link(await issueTicket())]);
    await expectSignedInAs(page, ADA.name);
    assert.match(page.url(), /#\/home$/);
    await page.close();
  });

  test("a browser that cannot be opened is reported and the button works again", async () => {
    const page = await openApp();
    await page.evaluate(() => (window.__openerFails = true));
    await page.getByRole("button", { name: "Continue in browser" }).click();
    await page.getByText("Couldn't open your browser.").waitFor();
    assert.ok(await page.getByRole("button", { name: "Continue in browser" }).isEnabled());
    await page.close();
  });

  test("signed-out visits to guarded and unknown routes end on the sign-in screen", async () => {
    for (const route of ["#/home", "#/note/some-note-abc123", "#/streaks", "#/no/such/place"]) {
      const page = await openApp();
      await page.goto(`${app.origin}/${route}`);
      await page.getByRole("button", { name: "Continue in browser" }).waitFor();
      assert.match(page.url(), /#\/login$/, route);
      await page.close();
    }
  });
});
