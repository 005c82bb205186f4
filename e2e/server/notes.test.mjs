import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, rawRequest, sleep } from "./harness.mjs";

let server;
let ann;
let bob;

before(async () => {
  server = await startServer(["--max-body-bytes", "65536"]);
  ann = await server.signedIn("ann@example.com", "Ann Example");
  bob = await server.signedIn("bob@example.com", "Bob");
});
after(() => server?.stop());

const isoMs = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

test("create, upsert, list with trashed rows, delete", async () => {
  const created = await server.api("/api/notes", {
    token: ann.token,
    method: "POST",
    body: { id: "note-1767225600000-abc123", title: "enc:v1:t", content: "enc:v1:c", category: "work", author: "Ann" },
  });
  assert.equal(created.status, 200);
  const row = await created.json();
  assert.equal(row.id, "note-1767225600000-abc123");
  assert.match(row.updatedAt, isoMs);
  assert.equal(row.trashed, false);

  const upsert = await server.api("/api/notes/note-1767225600001-def456", {
    token: ann.token,
    method: "PATCH",
    body: { title: "", content: "queued", trashed: true },
  });
  assert.equal(upsert.status, 200);
  assert.equal((await upsert.json()).trashed, true);

  const list = await (await server.api("/api/notes", { token: ann.token })).json();
  assert.deepEqual(list.map((n) => n.id).sort(), ["note-1767225600000-abc123", "note-1767225600001-def456"]);
  assert.equal(list.find((n) => n.id === "note-1767225600001-def456").trashed, true);

  const removed = await server.api("/api/notes/note-1767225600001-def456", { token: ann.token, method: "DELETE" });
  assert.equal(removed.status, 204);
  assert.equal(await removed.text(), "");
  const again = await server.api("/api/notes/note-1767225600001-def456", { token: ann.token, method: "DELETE" });
  assert.equal(again.status, 404);
  assert.equal((await again.json()).error, "note not found");
});

test("every write gets a later stamp, even several within a millisecond", async () => {
  const id = "note-1767225600002-stamps";
  const stamps = [];
  // Sent concurrently so several land in the same millisecond.
  const replies = await Promise.all(
    Array.from({ length: 20 }, (_, i) =>
      server.api(`/api/notes/${id}`, { token: ann.token, method: "PATCH", body: { content: `v${i}` } }),
    ),
  );
  for (const reply of replies) {
    assert.equal(reply.status, 200);
    stamps.push((await reply.json()).updatedAt);
  }
  assert.equal(new Set(stamps).size, stamps.length, "stamps must never repeat");
  stamps.forEach((s) => assert.match(s, isoMs));
  const listed = (await (await server.api("/api/notes", { token: ann.token })).json()).find((n) => n.id === id);
  assert.equal(listed.updatedAt, stamps.sort().at(-1));
});

test("every user has their own ids: the same fixed id is a row per user", async () => {
  const id = "note-tdl-streaks-v1";
  await server.api(`/api/notes/${id}`, { token: ann.token, method: "PATCH", body: { title: "ann's" } });
  const before = (await (await server.api("/api/notes", { token: ann.token })).json()).find((n) => n.id === id);

  // Bob does not see ann's row: a delete is a 404 and a "no row yet" create goes through.
  const del = await server.api(`/api/notes/${id}`, { token: bob.token, method: "DELETE" });
  assert.equal(del.status, 404);
  const post = await server.api("/api/notes", {
    token: bob.token,
    method: "POST",
    body: { id, title: "bob's", baseUpdatedAt: null },
  });
  assert.equal(post.status, 200);
  const patch = await server.api(`/api/notes/${id}`, { token: bob.token, method: "PATCH", body: { content: "b" } });
  assert.equal(patch.status, 200);
  const bobs = (await (await server.api("/api/notes", { token: bob.token })).json()).filter((n) => n.id === id);
  assert.deepEqual(bobs.map((n) => [n.title, n.content]), [["bob's", "b"]]);

  const after = (await (await server.api("/api/notes", { token: ann.token })).json()).find((n) => n.id === id);
  assert.deepEqual(after, before);
});

test("key record: 404 until stored, then returned in canonical form, per user", async () => {
  const missing = await server.api("/api/keys", { token: bob.token });
  assert.equal(missing.status, 404);
  assert.match(missing.headers.get("content-type"), /application\/json/);
  const sent = `{ "salt": "${"A".repeat(22)}==", "iv": "${"B".repeat(16)}", "wrappedDek": "${"C".repeat(64)}", "iterations": 600000 }`;
  const record = `{"iterations":600000,"iv":"${"B".repeat(16)}","salt":"${"A".repeat(22)}==","wrappedDek":"${"C".repeat(64)}"}`;
  const put = await server.api("/api/keys", { token: bob.token, method: "PUT", body: sent });
  assert.equal(put.status, 200);
  assert.equal(await put.text(), record);
  assert.equal(await (await server.api("/api/keys", { token: bob.token })).text(), record);
  const twice = await server.api("/api/keys", { token: bob.token, method: "PUT", body: `{"iterations":1,${record.slice(1)}` });
  assert.equal(twice.status, 400);
  assert.equal((await server.api("/api/keys", { token: ann.token })).status, 404);
  const bad = await server.api("/api/keys", { token: bob.token, method: "PUT", body: { salt: "AAAA", iv: "x", wrappedDek: "y", iterations: 1 } });
  assert.equal(bad.status, 400);
  assert.equal(await (await server.api("/api/keys", { token: bob.token })).text(), record);
});

test("bad input is refused with a JSON error and changes nothing", async () => {
  const id = "note-1767225600004-badin0";
  await server.api(`/api/notes/${id}`, { token: ann.token, method: "PATCH", body: { title: "original" } });
  const cases = [
    ["malformed JSON", { method: "PATCH", path: `/api/notes/${id}`, body: "{title:" }, 400],
    ["array body", { method: "PATCH", path: `/api/notes/${id}`, body: "[]" }, 400],
    ["unknown field", { method: "PATCH", path: `/api/notes/${id}`, body: { title: "x", color: "red" } }, 400],
    ["wrong type", { method: "PATCH", path: `/api/notes/${id}`, body: { title: "x", trashed: "no" } }, 400],
    ["body id differs", { method: "PATCH", path: `/api/notes/${id}`, body: { id: "note-9-other0", title: "x" } }, 400],
    ["bad createdAt", { method: "PATCH", path: `/api/notes/${id}`, body: { title: "x", createdAt: "yesterday" } }, 400],
    ["invalid id", { method: "PATCH", path: "/api/notes/local%3A%2Fhome%2Fx.md", body: { title: "x" } }, 400],
    ["invalid id in body", { method: "POST", path: "/api/notes", body: { id: "a b", title: "x" } }, 400],
    ["oversized body", { method: "PATCH", path: `/api/notes/${id}`, body: { content: "x".repeat(70000) } }, 413],
    ["no token", { method: "PATCH", path: `/api/notes/${id}`, body: { title: "x" }, token: null }, 401],
    ["forged token", { method: "GET", path: "/api/notes", token: ann.token.slice(0, -2) + "AA" }, 401],
    ["unknown api path", { method: "GET", path: "/api/nothing-here" }, 404],
    ["unsupported method", { method: "PUT", path: "/api/notes", body: {} }, 405],
  ];
  for (const [name, c, status] of cases) {
    const reply = await server.api(c.path, { token: c.token === undefined ? ann.token : c.token, method: c.method, body: c.body });
    assert.equal(reply.status, status, name);
    assert.match(reply.headers.get("content-type") ?? "", /application\/json/, name);
    assert.equal(typeof (await reply.json()).error, "string", name);
  }
  const row = (await (await server.api("/api/notes", { token: ann.token })).json()).find((n) => n.id === id);
  assert.equal(row.title, "original");
});

test("a request line httplib cannot parse still gets a JSON error", async () => {
  const reply = await rawRequest(server.port, "/api/notes/" + "x".repeat(9000), { headers: { Authorization: `Bearer ${ann.token}` } });
  assert.ok(reply.status >= 400);
  assert.match(reply.headers["content-type"] ?? "", /application\/json/);
  assert.equal(typeof reply.json().error, "string");
});

test("tokens expire", async () => {
  await server.addUser("cat@example.com");
  // Long enough to be used once on a busy machine, short enough to wait out.
  const token = await server.token("cat@example.com", ["--token-ttl", "3"]);
  assert.equal((await server.api("/api/notes", { token })).status, 200);
  await sleep(3100);
  const expired = await server.api("/api/notes", { token });
  assert.equal(expired.status, 401);
  assert.equal((await expired.json()).error, "missing or expired token");
});

test("two devices writing on the same base: the second gets 409 with the row the first wrote", async () => {
  const id = "note-1767225600003-based0";
  const path = `/api/notes/${id}`;
  const created = await server.api("/api/notes", {
    token: ann.token,
    method: "POST",
    body: { id, content: "enc:v1:first", baseUpdatedAt: null },
  });
  assert.equal(created.status, 200);
  const base = (await created.json()).updatedAt;

  // Both send at once from the same base; exactly one is written.
  const replies = await Promise.all(
    ["enc:v1:a", "enc:v1:b"].map((content) =>
      server.api(path, { token: ann.token, method: "PATCH", body: { content, baseUpdatedAt: base } }),
    ),
  );
  const statuses = replies.map((r) => r.status).sort();
  assert.deepEqual(statuses, [200, 409]);
  const won = await replies.find((r) => r.status === 200).json();
  const lost = await replies.find((r) => r.status === 409).json();
  assert.equal(typeof lost.error, "string");
  assert.equal(lost.current.content, won.content);
  assert.equal(lost.current.updatedAt, won.updatedAt);

  // Based on the stamp it was refused at, the second write goes through; no base writes as before.
  const retried = await server.api(path, {
    token: ann.token,
    method: "PATCH",
    body: { content: "enc:v1:kept", baseUpdatedAt: lost.current.updatedAt },
  });
  assert.equal(retried.status, 200);
  const plain = await server.api(path, { token: ann.token, method: "PATCH", body: { trashed: true } });
  assert.equal(plain.status, 200);
  assert.equal((await plain.json()).content, "enc:v1:kept");

  // For another user the id is unknown: a based write creates their own row, as for any
  // row that is gone.
  const foreign = await server.api(path, { token: bob.token, method: "PATCH", body: { content: "x", baseUpdatedAt: base } });
  assert.equal(foreign.status, 200);
  assert.equal((await foreign.json()).content, "x");
});
