// On-demand benchmark of the service's listener with wrk on loopback: PATCH throughput and p99
// at 16 connections, the same for a trivial handler on the same listener (the reference row),
// and what 1,000 idle open connections cost (memory, and PATCH figures while they are held).
// Bounded: each wrk run lasts DURATION seconds; all traffic goes to 127.0.0.1.
//
// usage: node bench/server/load_wrk.mjs
//   env TINDRAL_SERVER_BIN (default build/bin/tindral-server),
//       TINDRAL_HTTP_REFERENCE_BIN (default build/bin/tindral-http-reference)
import { spawn, execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { connect } from "node:net";
import { resolve } from "node:path";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import { startServer } from "../../e2e/server/harness.mjs";

const run = promisify(execFile);
const DURATION = 10;
const CONNECTIONS = 16;
const NOTES = 200;
const IDLE = 1000;
const script = fileURLToPath(new URL("./patch.lua", import.meta.url));
const referenceBin = resolve(process.env.TINDRAL_HTTP_REFERENCE_BIN ?? "build/bin/tindral-http-reference");

async function wrk(url, { lua, env = {} } = {}) {
  const args = ["-t2", `-c${CONNECTIONS}`, `-d${DURATION}s`, "--latency", ...(lua ? ["-s", lua] : []), url];
  const { stdout } = await run("wrk", args, { env: { ...process.env, ...env } });
  const perSecond = Number(stdout.match(/Requests\/sec:\s+([\d.]+)/)[1]);
  const [, value, unit] = stdout.match(/\s99%\s+([\d.]+)(us|ms|s)/);
  const p99 = Number(value) * { us: 0.001, ms: 1, s: 1000 }[unit];
  const errors = stdout.match(/Non-2xx or 3xx responses: (\d+)/)?.[1] ?? "0";
  return { perSecond, p99, errors: Number(errors) };
}

const residentKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]);
const row = (name, r, reference) =>
  console.log(
    `${name.padEnd(44)} ${r.perSecond.toFixed(0).padStart(7)} requests/s  p99 ${r.p99.toFixed(2).padStart(7)} ms` +
      `  non-2xx ${r.errors}` + (reference ? `  (${((100 * r.perSecond) / reference.perSecond).toFixed(0)}% of the reference)` : ""),
  );

async function startReference() {
  const child = spawn(referenceBin, [], { stdio: ["ignore", "pipe", "inherit"] });
  const origin = await new Promise((ok, fail) => {
    child.stdout.on("data", (chunk) => {
      const match = String(chunk).match(/listening on (\S+)/);
      if (match) ok(match[1]);
    });
    child.on("exit", (code) => fail(new Error(`reference server exited with ${code}`)));
  });
  return { origin, stop: () => child.kill("SIGTERM") };
}

async function holdIdle(port, count) {
  const sockets = [];
  for (let i = 0; i < count; i++) {
    sockets.push(await new Promise((ok, fail) => {
      const s = connect(port, "127.0.0.1", () => ok(s));
      s.once("error", fail);
    }));
  }
  return sockets;
}

const server = await startServer(["--token-ttl", "3600"]);
const reference = await startReference();
try {
  await server.addUser("bench@example.com", "correct horse battery", "Bench");
  const token = await server.token("bench@example.com", ["--token-ttl", "3600"]);
  for (let i = 0; i < NOTES; i++) {
    const reply = await server.api(`/api/notes/bench-note-${i}`, { token, method: "PATCH", body: { title: "t" } });
    if (reply.status !== 200) throw new Error(`seed failed: ${reply.status}`);
  }
  const env = { TINDRAL_TOKEN: token, TINDRAL_NOTES: String(NOTES) };
  console.log(`wrk, ${CONNECTIONS} connections, ${DURATION} s per row, ${NOTES} notes, 600-byte PATCH bodies`);

  const trivial = await wrk(`${reference.origin}/`);
  row("reference: trivial handler, same listener", trivial);
  const patch = await wrk(server.origin, { lua: script, env });
  row("PATCH /api/notes/{id}", patch, trivial);

  const before = residentKiB(server.pid);
  const idle = await holdIdle(server.port, IDLE);
  const held = residentKiB(server.pid) - before;
  const patchIdle = await wrk(server.origin, { lua: script, env });
  row(`PATCH with ${IDLE} idle connections open`, patchIdle, trivial);
  console.log(`${IDLE} idle connections: ${(held / 1024).toFixed(1)} MiB resident (${((held * 1024) / IDLE / 1024).toFixed(1)} KiB each)`);
  for (const s of idle) s.destroy();
} finally {
  reference.stop();
  await server.stop();
}
