import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, mkdir, writeFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startServer } from "./harness.mjs";

let server;
let token;
let files;

before(async () => {
  files = await mkdtemp(join(tmpdir(), "tindral-e2e-files-"));
  await mkdir(join(files, "web/assets"), { recursive: true });
  await mkdir(join(files, "updates"));
  await writeFile(join(files, "web/index.html"), "<!doctype html><title>Tindral</title>");
  await writeFile(join(files, "web/assets/app.js"), "console.log(1)");
  await writeFile(join(files, "updates/latest.json"), JSON.stringify({ version: "0.2.0", signature: "sig" }));
  server = await startServer(["--web-root", join(files, "web"), "--updates-dir", join(files, "updates")]);
  ({ token } = await server.signedIn("lee@example.com", "Lee"));
});
after(async () => {
  await server?.stop();
  await rm(files, { recursive: true, force: true });
});

test("CMS settings answer JSON with no blog connected", async () => {
  const reply = await server.api("/api/cms/settings", { token });
  assert.equal(reply.status, 200);
  assert.deepEqual(await reply.json(), { apiKey: "", webhookUrl: null, blogConnected: false, firecrawlApiKey: null });
  assert.equal((await server.api("/api/cms/settings")).status, 401);
});

test("feedback is stored and answered with a tracking identifier", async () => {
  const payload = {
    type: "bug",
    description: "The list flickers.",
    context: { page: "Notes", browser: "Chrome", appVersion: "0.0.1" },
  };
  const reply = await server.api("/api/feedback", { token, method: "POST", body: payload });
  assert.equal(reply.status, 200);
  const { ok, identifier, url } = await reply.json();
  assert.equal(ok, true);
  assert.match(identifier, /^FB-[0-9A-Z]{10}$/);
  const tracked = await fetch(url);
  assert.equal(tracked.status, 200);
  const status = await tracked.json();
  assert.equal(status.identifier, identifier);
  assert.equal(status.description, undefined, "the tracking address does not show the report");

  const bad = [
    { type: "praise", description: "x" },
    { type: "bug", description: "   " },
    { type: "bug", description: "x".repeat(2001) },
    { type: "bug", description: "x", screenshotUrl: "javascript:alert(1)" },
    { type: "bug", description: "x", extra: true },
  ];
  for (const body of bad) {
    const refused = await server.api("/api/feedback", { token, method: "POST", body });
    assert.equal(refused.status, 400, JSON.stringify(body));
    assert.equal(typeof (await refused.json()).error, "string");
  }
});

test("the update feed is served from its directory", async () => {
  const feed = await fetch(`${server.origin}/updates/latest.json`);
  assert.equal(feed.status, 200);
  assert.match(feed.headers.get("content-type"), /application\/json/);
  assert.deepEqual(await feed.json(), { version: "0.2.0", signature: "sig" });
  assert.equal((await fetch(`${server.origin}/updates/missing.json`)).status, 404);
});

test("the web build is served and page routes fall back to index.html", async () => {
  const guarded = (reply, path) => {
    assert.match(reply.headers.get("content-security-policy"), /^default-src 'self';.*frame-ancestors 'none'$/, path);
    assert.equal(reply.headers.get("x-frame-options"), "DENY", path);
    assert.equal(reply.headers.get("x-content-type-options"), "nosniff", path);
  };
  for (const path of ["/", "/desktop-auth", "/note/some-slug"]) {
    const page = await fetch(server.origin + path);
    assert.equal(page.status, 200, path);
    assert.match(await page.text(), /<title>Tindral<\/title>/, path);
    guarded(page, path);
  }
  const script = await fetch(`${server.origin}/assets/app.js`);
  assert.equal(await script.text(), "console.log(1)");
  guarded(script, "/assets/app.js");
  const api = await fetch(`${server.origin}/api/unknown`);
  assert.equal(api.status, 404);
  assert.match(api.headers.get("content-type"), /application\/json/);
  const escape = await fetch(`${server.origin}/assets/..%2F..%2F..%2Fetc%2Fpasswd`);
  assert.ok(!(await escape.text()).includes("root:"));
});
