import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./harness.mjs";

// The copy form is checked for its refusals only: the binary has no switch that lets it fetch
// from loopback, so a successful copy is covered by the C++ tests of the fetcher.

let server;
let token;
before(async () => {
  server = await startServer(["--max-upload-bytes", "4096"]);
  ({ token } = await server.signedIn("jo@example.com", "Jo"));
});
after(() => server?.stop());

const upload = (name, type, bytes, auth = token) =>
  server.api(`/api/blob/upload?filename=${encodeURIComponent(name)}&mimetype=${encodeURIComponent(type)}`, {
    token: auth,
    method: "POST",
    body: bytes,
    headers: { "Content-Type": "application/octet-stream" },
  });

test("an upload is served back from the public blob address", async () => {
  const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
  const reply = await upload("Ferien am Meer ü.png", "image/png", bytes);
  assert.equal(reply.status, 200);
  const { url, original } = await reply.json();
  assert.equal(original, url);
  assert.match(url, new RegExp(`^${server.origin}/blob/[0-9a-f]{64}\\.png$`));

  const blob = await fetch(url);
  assert.equal(blob.status, 200);
  assert.equal(blob.headers.get("content-type"), "image/png");
  assert.equal(blob.headers.get("x-content-type-options"), "nosniff");
  assert.deepEqual(new Uint8Array(await blob.arrayBuffer()), bytes);

  const again = await (await upload("copy.png", "image/png", bytes)).json();
  assert.equal(again.url, url, "same bytes, same address");
});

test("an SVG blob cannot run script", async () => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>';
  const { url } = await (await upload("x.svg", "image/svg+xml", svg)).json();
  const blob = await fetch(url);
  assert.equal(blob.headers.get("content-type"), "image/svg+xml");
  assert.equal(blob.headers.get("content-security-policy"), "default-src 'none'; style-src 'unsafe-inline'");
});

test("uploads outside the accepted types, names and size are refused", async () => {
  const cases = [
    ["page.html", "text/html", "<html>", 415],
    ["doc.pdf", "application/pdf", "%PDF", 415],
    ["", "image/png", "x", 400],
    ["a/b.png", "image/png", "x", 400],
    ["empty.png", "image/png", "", 400],
    ["big.png", "image/png", "x".repeat(5000), 413],
  ];
  for (const [name, type, bytes, status] of cases) {
    const reply = await upload(name, type, bytes);
    assert.equal(reply.status, status, `${name} ${type}`);
    assert.equal(typeof (await reply.json()).error, "string");
  }
  assert.equal((await upload("a.png", "image/png", "x", null)).status, 401);
  assert.equal((await upload("a.mp3", "audio/mpeg", "ID3")).status, 200);
});

test("blob addresses outside the store are not found", async () => {
  for (const path of ["/blob/" + "0".repeat(64) + ".png", "/blob/..%2Ftindral.db", "/blob/token-secret", "/blob/" + "a".repeat(64) + ".html"]) {
    const reply = await fetch(server.origin + path);
    assert.equal(reply.status, 404, path);
  }
});

test("copies refuse non-public addresses, and every copy counts toward 60 a minute", async () => {
  const { token: own } = await server.signedIn("kim@example.com", "Kim");
  const copy = (url) => server.api("/api/blob/upload", { token: own, method: "POST", body: { url } });
  const refused = [
    `${server.origin}/blob/${"0".repeat(64)}.png`,
    "http://localhost:9/a.png",
    "http://10.0.0.1/a.png",
    "http://169.254.169.254/latest/meta-data",
    "http://[::1]/a.png",
    "file:///etc/passwd",
    "javascript:alert(1)",
  ];
  for (const url of refused) {
    const reply = await copy(url);
    assert.equal(reply.status, 400, url);
    assert.equal(typeof (await reply.json()).error, "string");
  }
  const bad = await server.api("/api/blob/upload", { token: own, method: "POST", body: { url: "http://10.0.0.1/a.png", extra: 1 } });
  assert.equal(bad.status, 400);
  for (let i = refused.length + 1; i < 60; i++) assert.equal((await copy("http://127.0.0.1/a.png")).status, 400);
  const limited = await copy("http://127.0.0.1/a.png");
  assert.equal(limited.status, 429);
  assert.equal(typeof (await limited.json()).error, "string");
  // The limit is per user.
  assert.equal((await server.api("/api/blob/upload", { token, method: "POST", body: { url: "http://10.0.0.1/x.png" } })).status, 400);
});
