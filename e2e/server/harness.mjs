// Starts tindral-server on a free loopback port with a fresh data directory.
import { spawn, execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { request } from "node:http";
import { promisify } from "node:util";

const run = promisify(execFile);

export const BIN = resolve(process.env.TINDRAL_SERVER_BIN ?? "build/bin/tindral-server");

function requireBinary() {
  if (!existsSync(BIN)) {
    throw new Error(`tindral-server not found at ${BIN}; build it or set TINDRAL_SERVER_BIN`);
  }
}

export async function startServer(extraArgs = []) {
  requireBinary();
  const dataDir = await mkdtemp(join(tmpdir(), "tindral-e2e-"));
  const child = spawn(BIN, ["--data", dataDir, "--listen", "127.0.0.1:0", ...extraArgs], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const origin = await new Promise((resolveOrigin, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`server did not start: ${stderr}`)), 10000);
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = out.match(/listening on (http:\/\/\S+)/);
      if (match) {
        clearTimeout(timer);
        resolveOrigin(match[1]);
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`server exited with ${code}: ${stderr}`));
    });
  });
  const admin = (...args) => run(BIN, ["--data", dataDir, ...args]);
  const server = {
    origin,
    pid: child.pid,
    port: Number(new URL(origin).port),
    dataDir,
    stderr: () => stderr,
    async addUser(email, password = "correct horse battery", name = "Test User") {
      const { stdout } = await admin("user", "add", email, password, "--name", name);
      return stdout.trim();
    },
    async token(email, extraArgs = []) {
      const { stdout } = await admin("token", email, ...extraArgs);
      return stdout.trim();
    },
    // A user and a bearer token for them.
    async signedIn(email, name) {
      const id = await server.addUser(email, undefined, name);
      return { id, token: await server.token(email) };
    },
    api(path, { token, method = "GET", body, headers = {} } = {}) {
      const init = { method, headers: { ...headers } };
      if (token) init.headers.Authorization = `Bearer ${token}`;
      if (body !== undefined) {
        init.body = typeof body === "string" || body instanceof Uint8Array ? body : JSON.stringify(body);
        init.headers["Content-Type"] ??= "application/json";
      }
      return fetch(origin + path, init);
    },
    // A request to the sign-in front-end: the same listener under the auth host name.
    auth(path, { method = "POST", body, cookie, headers = {}, host = "auth.localhost" } = {}) {
      return rawRequest(server.port, path, {
        method,
        body: body === undefined ? undefined : JSON.stringify(body),
        headers: {
          Host: host,
          ...(body === undefined ? {} : { "Content-Type": "application/json" }),
          ...(cookie ? { Cookie: cookie } : {}),
          ...headers,
        },
      });
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      await rm(dataDir, { recursive: true, force: true });
    },
  };
  return server;
}

// node:http, because fetch may not choose the Host header.
export function rawRequest(port, path, { method = "GET", headers = {}, body } = {}) {
  return new Promise((resolveResponse, reject) => {
    const req = request({ host: "127.0.0.1", port, path, method, headers }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (chunk) => (text += chunk));
      res.on("end", () =>
        resolveResponse({
          status: res.statusCode,
          headers: res.headers,
          text,
          json: () => JSON.parse(text),
        }),
      );
    });
    req.on("error", reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// The session cookie pair of a Set-Cookie answer, ready for a Cookie header.
export function sessionCookie(response) {
  const header = [response.headers["set-cookie"] ?? []].flat()[0] ?? "";
  return header.split(";")[0];
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
