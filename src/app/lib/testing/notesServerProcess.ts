// Runs the real notes service on loopback for a test: a fresh data folder, one
// user, bearer tokens from the service's command line. The binary comes from
// TINDRAL_SERVER_BIN (default build/bin/tindral-server); a missing binary is
// an error, never a skip.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export interface NotesServerProcess {
  origin: string;
  userId: string;
  getToken(): string;
  stop(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => done(port));
    });
  });
}

export async function startNotesServer(email = "fuzz@example.com"): Promise<NotesServerProcess> {
  const bin = resolve(process.env.TINDRAL_SERVER_BIN ?? "build/bin/tindral-server");
  if (!existsSync(bin)) {
    throw new Error(`tindral-server binary not found at ${bin}. Build it or point TINDRAL_SERVER_BIN at it.`);
  }
  const dataDir = mkdtempSync(join(tmpdir(), "tindral-sync-it-"));
  const cli = (...args: string[]) =>
    execFileSync(bin, ["--data", dataDir, ...args], { encoding: "utf8", timeout: 15000 }).trim();
  const userId = cli("user", "add", email, "correct horse battery staple", "--name", "Fuzz Tester");
  const origin = `http://127.0.0.1:${await freePort()}`;
  const child: ChildProcess = spawn(bin, ["--data", dataDir, "--listen", origin.slice("http://".length)], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  const deadline = Date.now() + 15000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`tindral-server exited with code ${child.exitCode}`);
    try {
      await fetch(`${origin}/api/notes`);
      break;
    } catch {
      if (Date.now() > deadline) throw new Error(`tindral-server did not answer on ${origin}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  // Tokens live about a minute; take a fresh one every 20 s.
  let token = { value: "", at: 0 };
  return {
    origin,
    userId,
    getToken() {
      if (Date.now() - token.at > 20000) token = { value: cli("token", email), at: Date.now() };
      return token.value;
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
