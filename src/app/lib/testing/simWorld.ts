// A notes service in memory plus any number of simulated devices of one user,
// each with its own vault and notes folder under a fresh temporary folder.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createMemoryNotesServer, type MemoryNotesServer } from "./memoryNotesServer";
import { createSimDevice, simClock, type SimClock, type SimDevice } from "./syncDevice";

export const SIM_USER = "user_1";

export interface SimWorld {
  root: string;
  clock: SimClock;
  server: MemoryNotesServer;
  device(name: string, outboxScope?: string): SimDevice;
  /** Waits for every device's folder work, then removes the folders. */
  dispose(): Promise<void>;
}

export function createSimWorld(start = Date.parse("2026-03-03T09:00:00.000Z")): SimWorld {
  const root = mkdtempSync(join(tmpdir(), "tindral-sync-"));
  const clock = simClock(start);
  const server = createMemoryNotesServer(clock.now);
  const devices: SimDevice[] = [];
  return {
    root,
    clock,
    server,
    device: (name, outboxScope) => {
      const device = createSimDevice({
        name,
        scope: SIM_USER,
        root,
        clock,
        baseUrl: "http://notes.test",
        fetch: server.fetch,
        getToken: () => "token",
        outboxScope,
      });
      devices.push(device);
      return device;
    },
    async dispose() {
      await Promise.all(devices.map((d) => d.mirror.whenIdle()));
      rmSync(root, { recursive: true, force: true });
    },
  };
}
