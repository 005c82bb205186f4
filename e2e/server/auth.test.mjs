import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, sessionCookie, sleep } from "./harness.mjs";

let server;

before(async () => {
  server = await startServer();
});
after(() => server?.stop());

test("sign up, session, bearer token, sign out", async () => {
  const up = await server.auth("/v1/sign_up", {
    body: { email: "Dana@Example.com", password: "correct horse battery", fullName: "Dana Example" },
  });
  assert.equal(up.status, 200, up.text);
  const { user } = up.json();
  assert.deepEqual(Object.keys(user).sort(), ["fullName", "id", "primaryEmail"]);
  assert.equal(user.primaryEmail, "dana@example.com");
  const setCookie = [up.headers["set-cookie"]].flat()[0];
  for (const part of ["HttpOnly", "Path=/", "SameSite=Lax", "Max-Age=2592000"]) {
    assert.ok(setCookie.includes(part), `${part} in ${setCookie}`);
  }
  const cookie = sessionCookie(up);

  const session = await server.auth("/v1/session", { method: "GET", cookie });
  assert.equal(session.status, 200);
  assert.deepEqual(session.json().user, user);

  const issued = await server.auth("/v1/tokens", { cookie });
  assert.equal(issued.status, 200);
  const { token, expiresAt } = issued.json();
  const lifetime = Date.parse(expiresAt) - Date.now();
  assert.ok(lifetime > 50_000 && lifetime <= 60_000, `token lives ${lifetime} ms`);
  assert.equal((await server.api("/api/notes", { token })).status, 200);

  const out = await server.auth("/v1/sign_out", { cookie });
  assert.equal(out.status, 204);
  assert.match([out.headers["set-cookie"]].flat()[0], /Max-Age=0/);
  assert.equal((await server.auth("/v1/session", { method: "GET", cookie })).status, 401);
  assert.equal((await server.auth("/v1/tokens", { cookie })).status, 401);
  assert.equal((await server.auth("/v1/session", { method: "GET" })).status, 401);
});

const ticketFor = async (target, token) => {
  const reply = await target.api("/api/keys?action=desktop-signin-token", { token, method: "POST" });
  assert.equal(reply.status, 200);
  return (await reply.json()).ticket;
};

test("sign-in tickets are single use", async () => {
  const { token } = await server.signedIn("eve@example.com", "Eve");
  const ticket = await ticketFor(server, token);
  assert.equal(typeof ticket, "string");

  const first = await server.auth("/v1/sign_in/ticket", { body: { ticket } });
  assert.equal(first.status, 200);
  assert.equal(first.json().user.primaryEmail, "eve@example.com");
  const cookie = sessionCookie(first);
  assert.equal((await server.auth("/v1/session", { method: "GET", cookie })).status, 200);

  const second = await server.auth("/v1/sign_in/ticket", { body: { ticket } });
  assert.equal(second.status, 401);
  assert.equal(second.headers["set-cookie"], undefined);

  assert.equal((await server.api("/api/keys?action=desktop-signin-token", { method: "POST" })).status, 401);
  assert.equal((await server.api("/api/keys?action=other", { token, method: "POST" })).status, 400);
});

test("sign-in tickets expire", async (t) => {
  const short = await startServer(["--ticket-ttl", "1"]);
  t.after(() => short.stop());
  const { token } = await short.signedIn("eve@example.com", "Eve");
  const stale = await ticketFor(short, token);
  await sleep(1100);
  assert.equal((await short.auth("/v1/sign_in/ticket", { body: { ticket: stale } })).status, 401);
});

test("failed sign-ins slow down the guessing address, never the owner's", async () => {
  // Behind a trusted proxy, so the test can speak from several client addresses.
  const proxied = await startServer(["--trusted-proxy", "127.0.0.1"]);
  try {
    await proxied.addUser("fay@example.com", "correct horse battery");
    const attempt = (password, from) =>
      proxied.auth("/v1/sign_in", {
        body: { email: "fay@example.com", password },
        headers: { "X-Forwarded-For": from },
      });
    for (let i = 0; i < 5; i++) assert.equal((await attempt("wrong password", "203.0.113.9")).status, 401);
    const limited = await attempt("correct horse battery", "203.0.113.9");
    assert.equal(limited.status, 429);
    assert.equal(typeof limited.json().error, "string");
    assert.equal(limited.headers["set-cookie"], undefined);
    assert.equal((await attempt("correct horse battery", "198.51.100.7")).status, 200);
  } finally {
    await proxied.stop();
  }
});

test("cookie-setting calls take only JSON, and no foreign origin", async () => {
  await server.addUser("hank@example.com", "correct horse battery");
  const body = { email: "hank@example.com", password: "correct horse battery" };
  const cases = [
    // A form another site could post without asking first.
    ["/v1/sign_in", { "Content-Type": "text/plain" }, 415],
    ["/v1/sign_up", { "Content-Type": "application/x-www-form-urlencoded" }, 415],
    ["/v1/sign_in", { Origin: "https://evil.example" }, 403],
    ["/v1/sign_in/ticket", { Origin: "https://evil.example" }, 403],
    ["/v1/sign_in", { Origin: "tindral-app://app" }, 200],
    // The service's own pages, on whatever port it listens.
    ["/v1/sign_in", { Origin: server.origin, Host: new URL(server.origin).host }, 200],
  ];
  for (const [path, headers, status] of cases) {
    const reply = await server.auth(path, { body: path.endsWith("ticket") ? { ticket: "x" } : body, headers });
    assert.equal(reply.status, status, `${path} ${JSON.stringify(headers)}`);
    if (status !== 200) {
      assert.equal(reply.headers["set-cookie"], undefined);
      assert.equal(typeof reply.json().error, "string");
    }
  }
  const out = await server.auth("/v1/sign_out", { headers: { Origin: "https://evil.example" } });
  assert.equal(out.status, 403);
});

test("the session cookie is Secure when the client came over https", async () => {
  const proxied = await startServer(["--trusted-proxy", "127.0.0.1"]);
  try {
    const signUp = (headers) =>
      proxied.auth("/v1/sign_up", {
        body: { email: `${Math.random()}@example.com`, password: "correct horse battery" },
        headers,
      });
    const overHttps = await signUp({ "X-Forwarded-Proto": "https" });
    assert.match([overHttps.headers["set-cookie"]].flat()[0], /; Secure/);
    const overHttp = await signUp({});
    assert.doesNotMatch([overHttp.headers["set-cookie"]].flat()[0], /Secure/);
  } finally {
    await proxied.stop();
  }
  // A forwarded scheme from an untrusted peer counts for nothing.
  const direct = await server.auth("/v1/sign_up", {
    body: { email: "ivy@example.com", password: "correct horse battery" },
    headers: { "X-Forwarded-Proto": "https" },
  });
  assert.doesNotMatch([direct.headers["set-cookie"]].flat()[0], /Secure/);
});

test("bad sign-up and sign-in bodies", async () => {
  const cases = [
    ["/v1/sign_up", { email: "no-at-sign", password: "correct horse battery" }, 400],
    ["/v1/sign_up", { email: "gil@example.com", password: "short" }, 400],
    ["/v1/sign_up", { email: "gil@example.com", password: "correct horse battery", role: "admin" }, 400],
    ["/v1/sign_in", { email: "gil@example.com" }, 400],
    ["/v1/sign_in", { email: "nobody@example.com", password: "whatever it is" }, 401],
    ["/v1/sign_in/ticket", { ticket: "made-up" }, 401],
  ];
  for (const [path, body, status] of cases) {
    const reply = await server.auth(path, { body });
    assert.equal(reply.status, status, `${path} ${JSON.stringify(body)}`);
    assert.equal(typeof reply.json().error, "string");
  }
  await server.auth("/v1/sign_up", { body: { email: "gil@example.com", password: "correct horse battery" } });
  const duplicate = await server.auth("/v1/sign_up", { body: { email: "GIL@example.com", password: "correct horse battery" } });
  assert.equal(duplicate.status, 409);
});

test("the auth host serves only the sign-in front-end; the API host serves both", async () => {
  const { token } = await server.signedIn("hal@example.com", "Hal");
  const apiOnAuthHost = await server.auth("/api/notes", { method: "GET", headers: { Authorization: `Bearer ${token}` } });
  assert.equal(apiOnAuthHost.status, 404);
  assert.equal((await server.auth("/v1/session", { method: "GET", host: `AUTH.localhost:${server.port}` })).status, 401);

  // Same-origin sign-in for pages of the web build: the session cookie works on the API host.
  const apiHost = `127.0.0.1:${server.port}`;
  const signedIn = await server.auth("/v1/sign_in", { host: apiHost, body: { email: "hal@example.com", password: "correct horse battery" } });
  assert.equal(signedIn.status, 200);
  const cookie = [].concat(signedIn.headers["set-cookie"])[0].split(";")[0];
  const session = await server.auth("/v1/session", { method: "GET", host: apiHost, cookie });
  assert.equal(session.status, 200);
  assert.equal((await session.json()).user.fullName, "Hal");
});

test("the auth host answers CORS with credentials for allowed origins only", async () => {
  const preflight = await server.auth("/v1/tokens", {
    method: "OPTIONS",
    headers: { Origin: "http://127.0.0.1:8787", "Access-Control-Request-Method": "POST" },
  });
  assert.equal(preflight.status, 204);
  assert.equal(preflight.headers["access-control-allow-origin"], "http://127.0.0.1:8787");
  assert.equal(preflight.headers["access-control-allow-credentials"], "true");

  const foreign = await server.auth("/v1/session", { method: "GET", headers: { Origin: "https://evil.example" } });
  assert.equal(foreign.headers["access-control-allow-origin"], undefined);
  const foreignPreflight = await server.auth("/v1/tokens", { method: "OPTIONS", headers: { Origin: "https://evil.example" } });
  assert.equal(foreignPreflight.status, 403);
});
