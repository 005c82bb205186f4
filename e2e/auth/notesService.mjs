// Starts the real notes service on a free loopback port with a throw-away data
// folder, and talks to its sign-in front end the way the desktop host does.
import { spawn, execFileSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { request } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const AUTH_HOST = "auth.localhost";

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** One HTTP exchange with the service; `host` picks the API or the sign-in host. */
export function exchange(port, { method = "GET", path, host, headers = {}, body = null }) {
  return new Promise((resolve, reject) => {
    const req = request(
      { host: "127.0.0.1", port, method, path, headers: { ...headers, host: `${host}:${port}` } },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, rawHeaders: res.rawHeaders, body: Buffer.concat(chunks).toString("utf8") }));
      },
    );
    req.on("error", reject);
    req.end(body ?? undefined);
  });
}

/** `data`: an existing data directory to serve (removed on stop, as a fresh one is). */
export async function startNotesService({ webRoot, users = [], data: given = null }) {
  const bin = process.env.TINDRAL_SERVER_BIN ?? "build/bin/tindral-server";
  const data = given ?? (await mkdtemp(join(tmpdir(), "tindral-auth-e2e-")));
  for (const { email, password, name } of users) {
    execFileSync(bin, ["--data", data, "user", "add", email, password, "--name", name], { stdio: "pipe" });
  }
  const port = await freePort();
  const child = spawn(bin, ["--data", data, "--listen", `127.0.0.1:${port}`, "--web-root", webRoot], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (c) => (stderr += c));
  const exited = new Promise((resolve) => child.once("exit", resolve));

  const deadline = Date.now() + 10_000;
  for (;;) {
    try {
      await exchange(port, { path: "/v1/session", host: AUTH_HOST });
      break;
    } catch {
      if (child.exitCode !== null || Date.now() > deadline) {
        throw new Error(`the notes service did not start: ${stderr}`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  return {
    port,
    data,
    origin: `http://127.0.0.1:${port}`,
    auth: (options) => exchange(port, { ...options, host: AUTH_HOST }),
    async stop() {
      child.kill("SIGTERM");
      await exited;
      await rm(data, { recursive: true, force: true });
    },
  };
}

/**
 * Until the service answers the sign-in API on its own host name too, the web
 * page's same-origin "/v1/" calls are carried to the sign-in host here, cookies
 * included. Once it does, the page talks to the service directly.
 */
export async function bridgeSignInApi(context, service) {
  const probe = await exchange(service.port, { path: "/v1/session", host: "127.0.0.1" });
  if (probe.status !== 404) return false;
  await context.route(`${service.origin}/v1/**`, async (route) => {
    const r = route.request();
    const url = new URL(r.url());
    const headers = await r.allHeaders();
    const answer = await service.auth({
      method: r.method(),
      path: url.pathname + url.search,
      headers: Object.fromEntries(Object.entries(headers).filter(([name]) => !name.startsWith(":") && name !== "host")),
      body: r.postDataBuffer(),
    });
    const out = [];
    for (let i = 0; i < answer.rawHeaders.length; i += 2) out.push({ name: answer.rawHeaders[i], value: answer.rawHeaders[i + 1] });
    await route.fulfill({ status: answer.status, headers: Object.fromEntries(out.map((h) => [h.name, h.value])), body: answer.body });
  });
  return true;
}
