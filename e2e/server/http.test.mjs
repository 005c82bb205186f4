// The listener under hostile and heavy traffic: framing, body limits while a body streams in,
// many open connections, pipelining, methods and byte ranges.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { connect } from "node:net";
import { readFileSync } from "node:fs";
import { startServer } from "./harness.mjs";

let server;
let token;

before(async () => {
  server = await startServer(["--max-body-bytes", "65536"]);
  ({ token } = await server.signedIn("pat@example.com", "Pat"));
});
after(() => server?.stop());

const residentKiB = () => Number(readFileSync(`/proc/${server.pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]);

function open() {
  return new Promise((resolve, reject) => {
    const socket = connect(server.port, "127.0.0.1", () => resolve(socket));
    socket.once("error", reject);
  });
}

// Sends raw bytes and collects everything the server answers until it closes or `until` holds.
async function exchange(raw, until = () => false) {
  const socket = await open();
  let text = "";
  return new Promise((resolve) => {
    const done = () => {
      socket.destroy();
      resolve(text);
    };
    socket.on("data", (chunk) => {
      text += chunk.toString("latin1");
      if (until(text)) done();
    });
    socket.on("end", done);
    socket.on("error", done);
    socket.write(raw);
  });
}

const statusOf = (text) => Number(text.match(/^HTTP\/1\.1 (\d{3})/)?.[1]);
const bodyOf = (text) => text.slice(text.indexOf("\r\n\r\n") + 4);

test("a chunked body past the limit is cut off while it streams, before sign-in is checked", async () => {
  const before = residentKiB();
  const socket = await open();
  let answer = "";
  socket.on("data", (chunk) => (answer += chunk));
  const closed = new Promise((resolve) => {
    socket.on("close", resolve);
    socket.on("error", resolve);
  });
  socket.write("POST /v1/sign_in HTTP/1.1\r\nHost: auth.localhost\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
  // Up to 1 GiB, in 1 MiB chunks, for as long as the server keeps reading.
  const chunk = Buffer.concat([Buffer.from("100000\r\n"), Buffer.alloc(1 << 20, 0x61), Buffer.from("\r\n")]);
  let sent = 0;
  let open_ = true;
  closed.then(() => (open_ = false));
  while (open_ && sent < 1024 && answer === "") {
    if (!socket.write(chunk)) await new Promise((r) => socket.once("drain", r).once("close", r));
    sent++;
  }
  await closed;
  assert.equal(statusOf(answer), 413, answer);
  assert.equal(typeof JSON.parse(answer.slice(answer.indexOf("\r\n\r\n") + 4)).error, "string");
  assert.ok(sent < 64, `the server read ${sent} MiB before refusing`);
  assert.ok(residentKiB() - before < 64 * 1024, "memory stays bounded");
});

test("a declared length past the limit is refused before the body is read", async () => {
  const text = await exchange(
    `PATCH /api/notes/n1 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${token}\r\nContent-Length: 1073741824\r\n\r\n`,
  );
  assert.equal(statusOf(text), 413);
  assert.match(text, /content-type: application\/json/i);
});

test("framing is strict: conflicting lengths and codings are refused, no body means an empty one", async () => {
  const cases = [
    ["two different lengths", "POST /v1/sign_in HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400],
    ["length and chunked", "POST /v1/sign_in HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400],
    ["chunked and length", "POST /v1/sign_in HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400],
    ["an unknown coding", "POST /v1/sign_in HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n{}", 501],
    ["neither length nor chunked", "POST /v1/sign_in HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n\r\n", 400],
    ["a broken request line", "GARBAGE\r\n\r\n", 400],
  ];
  for (const [name, raw, status] of cases) {
    const text = await exchange(raw, (t) => t.includes("\r\n\r\n") && t.endsWith("}"));
    assert.equal(statusOf(text), status, `${name}: ${text}`);
    assert.equal(typeof JSON.parse(bodyOf(text)).error, "string", name);
  }
});

test("pipelined requests are all answered, in order", async () => {
  const one = (id) => `GET /api/feedback/${id} HTTP/1.1\r\nHost: x\r\n\r\n`;
  const text = await exchange(one("FB-A") + one("FB-B") + one("FB-C"), (t) => (t.match(/HTTP\/1\.1 /g) ?? []).length === 3 && t.endsWith("}"));
  assert.deepEqual(text.match(/HTTP\/1\.1 \d{3}/g), ["HTTP/1.1 404", "HTTP/1.1 404", "HTTP/1.1 404"]);
});

test("a wrong method on a known path answers 405 with Allow", async () => {
  const cases = [
    ["/api/notes", "PUT", "GET, POST"],
    ["/api/notes/note-1", "GET", "PATCH, DELETE"],
    ["/api/keys", "DELETE", "GET, PUT, POST"],
  ];
  for (const [path, method, allow] of cases) {
    const reply = await server.api(path, { token, method });
    assert.equal(reply.status, 405, `${method} ${path}`);
    assert.equal(reply.headers.get("allow"), allow);
    assert.equal(typeof (await reply.json()).error, "string");
  }
});

test("a blob answers one byte range, and refuses others in JSON", async () => {
  const bytes = Buffer.from("GIF89a" + "0123456789");
  const uploaded = await server.api("/api/blob/upload?filename=a.gif&mimetype=image/gif", {
    token,
    method: "POST",
    body: new Uint8Array(bytes),
    headers: { "Content-Type": "image/gif" },
  });
  assert.equal(uploaded.status, 200);
  const { url } = await uploaded.json();
  const cases = [
    ["bytes=0-5", 206, "GIF89a", "bytes 0-5/16"],
    ["bytes=10-", 206, "456789", "bytes 10-15/16"],
    ["bytes=-3", 206, "789", "bytes 13-15/16"],
    ["bytes=0-1,4-5", 416, null, "bytes */16"],
    ["bytes=99-", 416, null, "bytes */16"],
  ];
  for (const [range, status, body, contentRange] of cases) {
    const reply = await fetch(url, { headers: { Range: range } });
    assert.equal(reply.status, status, range);
    assert.equal(reply.headers.get("content-range"), contentRange, range);
    if (body) assert.equal(await reply.text(), body, range);
    else assert.equal(typeof (await reply.json()).error, "string", range);
  }
  const whole = await fetch(url);
  assert.equal(whole.status, 200);
  assert.deepEqual(Buffer.from(await whole.arrayBuffer()), bytes);
});

test("hundreds of idle and slow-header connections starve no one", async () => {
  const held = [];
  try {
    for (let i = 0; i < 300; i++) {
      const socket = await open();
      socket.on("error", () => {});
      if (i % 2) socket.write("GET /api/notes HTTP/1.1\r\nHost: x\r\n"); // headers never finished
      held.push(socket);
    }
    const started = Date.now();
    const replies = await Promise.all(
      Array.from({ length: 20 }, () => server.api("/api/notes", { token }).then((r) => r.status)),
    );
    assert.deepEqual(new Set(replies), new Set([200]));
    assert.ok(Date.now() - started < 10_000, `answered in ${Date.now() - started} ms`);
  } finally {
    for (const socket of held) socket.destroy();
  }
});
