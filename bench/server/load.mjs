// Load generator, run as its own process by bench.mjs: sends PATCH requests to one server on
// loopback with a fixed number of connections until a request count or a time limit is reached,
// then prints one JSON line with the request rate and latency percentiles.
//
// usage: node load.mjs ORIGIN TOKEN IDS_FILE REQUESTS SECONDS CONCURRENCY
import { readFile } from "node:fs/promises";
import { Agent, request } from "node:http";

const [origin, token, idsFile, requestsArg, secondsArg, concurrencyArg] = process.argv.slice(2);
const url = new URL(origin);
if (!["127.0.0.1", "localhost", "[::1]"].includes(url.hostname)) {
  throw new Error("the benchmark only runs against loopback");
}
const ids = JSON.parse(await readFile(idsFile, "utf8"));
const total = Number(requestsArg);
const deadline = Date.now() + Number(secondsArg) * 1000;
const agent = new Agent({ keepAlive: true, maxSockets: Number(concurrencyArg) });

function patch(id, body) {
  return new Promise((resolve, reject) => {
    const req = request(
      {
        host: url.hostname, port: url.port, path: `/api/notes/${id}`, method: "PATCH", agent,
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) },
      },
      (res) => {
        res.resume();
        res.on("end", () => resolve(res.statusCode));
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

const latencies = [];
let sent = 0;
let failed = 0;
const started = process.hrtime.bigint();
async function worker() {
  while (sent < total && Date.now() < deadline) {
    const n = sent++;
    const body = JSON.stringify({ content: `edit ${n} ${"x".repeat(200)}` });
    const t0 = process.hrtime.bigint();
    const status = await patch(ids[n % ids.length], body);
    latencies.push(Number(process.hrtime.bigint() - t0) / 1e6);
    if (status !== 200) failed++;
  }
}
await Promise.all(Array.from({ length: Number(concurrencyArg) }, worker));
const seconds = Number(process.hrtime.bigint() - started) / 1e9;
latencies.sort((a, b) => a - b);
const pct = (p) => latencies[Math.min(latencies.length - 1, Math.floor((p / 100) * latencies.length))];
agent.destroy();
console.log(JSON.stringify({ requests: latencies.length, failed, seconds, rps: latencies.length / seconds, p50: pct(50), p99: pct(99) }));
