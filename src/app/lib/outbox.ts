// The offline outbox: note writes that failed for a passing reason (offline,
// 5xx, 429) are kept per user in browser storage and replayed later. It sits
// below the encrypting wrapper, so the bodies it stores are already ciphertext.
//
// A write the outbox took over is answered with a synthetic row that carries
// `queued: true` (test it with `isQueuedRow`). Its `updatedAt` is the device's
// clock, not a server stamp: whoever folds the answer into the vault must keep
// the note dirty with its base unchanged until a replay reaches the server.

import { toast } from "sonner";
import { isoNow, type ApiNote } from "./note";
import { localStore, type KeyValueStorage } from "./webStorage";

export const OUTBOX_KEY_PREFIX = "tdl-outbox-v1:";
export const RETRY_INTERVAL_MS = 30000;

export type OutboxOp =
  | { kind: "upsert"; id: string; body: Record<string, unknown>; ts: number }
  | { kind: "remove"; id: string; ts: number };

export interface OutboxSender {
  patch(id: string, body: Record<string, unknown>): Promise<unknown>;
  remove(id: string): Promise<unknown>;
}

export interface Outbox {
  enqueueUpsert(id: string, body: object): void;
  enqueueRemove(id: string): void;
  /**
   * A live write of the id succeeded. Without `sent`, drops the id's operation.
   * With the body that was sent and the time the write started, only settles
   * what that write superseded: the queued fields it carried, and only when
   * they were queued before it started. A queued field it did not carry (a
   * trash made offline, say) or a newer queued edit still gets replayed.
   */
  clear(id: string, sent?: object, startedAt?: number): void;
  flush(): Promise<void>;
  /** Installs the replay triggers and replays what a previous run left. */
  start(): void;
  size(): number;
}

/** No status (transport failure, or no backend behind the proxy), 5xx and 429 are worth retrying. */
export function isTransient(error: unknown): boolean {
  const status = (error as { status?: unknown } | null)?.status;
  if (typeof status !== "number") return true;
  return status >= 500 || status === 429;
}

/** The answer to a write the outbox took over. */
export type QueuedRow = ApiNote & { queued: true };

export function isQueuedRow(row: unknown): row is QueuedRow {
  return typeof row === "object" && row !== null && (row as { queued?: unknown }).queued === true;
}

/**
 * The answer to a conditional write the service refused because the note
 * moved past the write's base: the note as the service holds it now. Nothing
 * was written; the caller shows a conflict instead of retrying.
 */
export type RefusedRow = ApiNote & { refused: true };

export function isRefusedRow(row: unknown): row is RefusedRow {
  return typeof row === "object" && row !== null && (row as { refused?: unknown }).refused === true;
}

/** Asks the workspace for a sync cycle, which shows what a refused replay left in conflict. */
export const FORCE_SYNC_EVENT = "force-sync";

/** Echoes the caller's data, stamped with the device's clock and marked as queued. */
export function syntheticRow(id: string, data: Partial<ApiNote>, now: string = isoNow()): QueuedRow {
  const row: QueuedRow = {
    id,
    title: data.title ?? "",
    content: data.content ?? "",
    category: data.category ?? "uncategorized",
    author: data.author ?? "",
    createdAt: now,
    updatedAt: now,
    trashed: data.trashed ?? false,
    queued: true,
  };
  if (data.thumbnailUrl !== undefined) row.thumbnailUrl = data.thumbnailUrl;
  return row;
}

export function createOutbox(
  scope: string,
  sender: OutboxSender,
  storage: KeyValueStorage | null = localStore(),
): Outbox {
  const key = OUTBOX_KEY_PREFIX + scope;
  let flushing = false;
  let noticeShown = false;
  let timer: ReturnType<typeof setInterval> | null = null;

  function read(): OutboxOp[] {
    try {
      const parsed: unknown = JSON.parse(storage?.getItem(key) ?? "[]");
      return Array.isArray(parsed) ? (parsed as OutboxOp[]) : [];
    } catch {
      return [];
    }
  }

  function write(ops: OutboxOp[]): void {
    try {
      if (ops.length) storage?.setItem(key, JSON.stringify(ops));
      else storage?.removeItem(key);
    } catch (error) {
      console.error("outbox: could not store the queue", error);
    }
    if (ops.length && !timer) {
      timer = setInterval(() => void flush(), RETRY_INTERVAL_MS);
    } else if (!ops.length && timer) {
      clearInterval(timer);
      timer = null;
    }
    if (!ops.length && noticeShown) {
      noticeShown = false;
      toast.success("All changes synced");
    }
  }

  const others = (queue: OutboxOp[], id: string) => queue.filter((o) => o.id !== id);

  function store(op: OutboxOp): void {
    write([...others(read(), op.id), op]);
    if (!noticeShown) {
      noticeShown = true;
      toast.info("You're offline — changes are kept on this device", {
        description: "They'll sync automatically when the connection is back.",
      });
    }
  }

  async function flush(): Promise<void> {
    if (flushing) return;
    const queue = read();
    if (!queue.length) return;
    flushing = true;
    let refused = false;
    try {
      for (const op of queue) {
        try {
          // A refused replay is settled too: the note, still dirty in the
          // vault, meets the service's newer text as a conflict in a pull.
          if (op.kind === "upsert") refused = isRefusedRow(await sender.patch(op.id, op.body)) || refused;
          else await sender.remove(op.id);
        } catch (error) {
          if (isTransient(error)) return;
          console.warn("outbox: dropping permanently-rejected op", op.kind, op.id, error);
        }
        // Only this version: an operation re-queued for the id meanwhile stays.
        write(read().filter((o) => !(o.id === op.id && o.ts === op.ts)));
      }
    } finally {
      flushing = false;
      if (refused) window.dispatchEvent(new Event(FORCE_SYNC_EVENT));
    }
  }

  return {
    enqueueUpsert(id, body) {
      const previous = read().find((o) => o.id === id);
      if (previous?.kind === "remove") return; // a queued delete is never undone by a later edit
      const merged = { ...(previous?.kind === "upsert" ? previous.body : {}), ...body };
      store({ kind: "upsert", id, body: merged, ts: Date.now() });
    },
    enqueueRemove(id) {
      store({ kind: "remove", id, ts: Date.now() });
    },
    clear(id, sent, startedAt = Infinity) {
      const queue = read();
      const op = queue.find((o) => o.id === id);
      if (!op || op.ts > startedAt) return;
      const rest = others(queue, id);
      if (!sent || op.kind === "remove") return write(rest);
      const remaining = Object.fromEntries(Object.entries(op.body).filter(([k]) => !(k in sent)));
      write(Object.keys(remaining).length ? [...rest, { ...op, body: remaining }] : rest);
    },
    flush,
    start() {
      window.addEventListener("online", () => void flush());
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "visible") void flush();
      });
      write(read()); // arms the retry timer for what a previous run left
      void flush();
    },
    size: () => read().length,
  };
}

// One outbox per user scope in this window, shared by every notes client of
// that scope, so a queued operation is never replayed twice at once. The
// newest client's sender (its token source) is the one used for replays.
const senders = new Map<string, OutboxSender>();
const outboxes = new Map<string, Outbox>();

export function outboxFor(scope: string, sender: OutboxSender): Outbox {
  senders.set(scope, sender);
  let outbox = outboxes.get(scope);
  if (!outbox) {
    const current = () => senders.get(scope) as OutboxSender;
    outbox = createOutbox(scope, {
      patch: (id, body) => current().patch(id, body),
      remove: (id) => current().remove(id),
    });
    outboxes.set(scope, outbox);
    outbox.start();
  }
  return outbox;
}
