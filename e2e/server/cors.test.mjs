import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.stop());

const preflight = (origin, path = "/api/notes/note-1-abcdef") =>
  server.api(path, {
    method: "OPTIONS",
    headers: { Origin: origin, "Access-Control-Request-Method": "PATCH", "Access-Control-Request-Headers": "authorization,content-type" },
  });

test("preflights from the app and the web build are answered 204", async () => {
  for (const origin of ["tindral-app://app", "http://127.0.0.1:8787", "http://localhost:8787"]) {
    const reply = await preflight(origin);
    assert.equal(reply.status, 204, origin);
    assert.equal(reply.headers.get("access-control-allow-origin"), origin);
    const methods = reply.headers.get("access-control-allow-methods");
    for (const m of ["GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"]) assert.ok(methods.includes(m), m);
    assert.match(reply.headers.get("access-control-allow-headers"), /Authorization/);
    assert.match(reply.headers.get("access-control-allow-headers"), /Content-Type/);
    assert.equal(reply.headers.get("access-control-allow-credentials"), null);
  }
});

test("other origins get no CORS grant", async () => {
  const reply = await preflight("https://evil.example");
  assert.equal(reply.status, 403);
  assert.equal(reply.headers.get("access-control-allow-origin"), null);
  const { token } = await server.signedIn("ivy@example.com", "Ivy");
  const get = await server.api("/api/notes", { token, headers: { Origin: "https://evil.example" } });
  assert.equal(get.status, 200);
  assert.equal(get.headers.get("access-control-allow-origin"), null);
  const ok = await server.api("/api/notes", { token, headers: { Origin: "tindral-app://app" } });
  assert.equal(ok.headers.get("access-control-allow-origin"), "tindral-app://app");
  assert.match(ok.headers.get("vary"), /Origin/);
});

test("--allow-origin replaces the default list", async (t) => {
  const custom = await startServer(["--allow-origin", "http://example.test:5173"]);
  t.after(() => custom.stop());
  const allowed = await custom.api("/api/notes", { method: "OPTIONS", headers: { Origin: "http://example.test:5173" } });
  assert.equal(allowed.status, 204);
  const dropped = await custom.api("/api/notes", { method: "OPTIONS", headers: { Origin: "tindral-app://app" } });
  assert.equal(dropped.status, 403);
});
