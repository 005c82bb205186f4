// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toast = vi.hoisted(() => ({ info: vi.fn(), success: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

import { createNotesApi } from "./notesApi";
import { createOutbox, isQueuedRow, isTransient, OUTBOX_KEY_PREFIX, type OutboxSender } from "./outbox";
import { isOwnStamp } from "./ownWrites";
import { fakeFetch, html, json, type Answer } from "./testing/fakeFetch";
import { memoryStorage } from "./testing/memoryStorage";

const failWith = (status?: number) => Object.assign(new Error(status ? `Request failed (${status})` : "offline"), { status });

function recordingSender(fail: (kind: string, id: string) => Error | null = () => null) {
  const sent: string[] = [];
  const sender: OutboxSender = {
    async patch(id, body) {
      sent.push(`patch ${id} ${JSON.stringify(body)}`);
      const e = fail("patch", id);
      if (e) throw e;
    },
    async remove(id) {
      sent.push(`remove ${id}`);
      const e = fail("remove", id);
      if (e) throw e;
    },
  };
  return { sender, sent };
}

const stored = (storage: ReturnType<typeof memoryStorage>, scope = "u1") =>
  JSON.parse(storage.getItem(OUTBOX_KEY_PREFIX + scope) ?? "null");

beforeEach(() => {
  toast.info.mockClear();
  toast.success.mockClear();
});
afterEach(() => vi.useRealTimers());

describe("isTransient", () => {
  it.each([
    [undefined, true],
    [500, true],
    [503, true],
    [429, true],
    [400, false],
    [404, false],
    [422, false],
  ])("status %s → %s", (status, expected) => {
    expect(isTransient(failWith(status))).toBe(expected);
  });
});

describe("queue", () => {
  it.each<[string, (o: ReturnType<typeof createOutbox>) => void, unknown[] | null]>([
    ["upsert then remove leaves the remove", (o) => (o.enqueueUpsert("a", { title: "x" }), o.enqueueRemove("a")), [{ kind: "remove", id: "a" }]],
    ["remove then upsert leaves the remove", (o) => (o.enqueueRemove("a"), o.enqueueUpsert("a", { title: "x" })), [{ kind: "remove", id: "a" }]],
    [
      "two upserts merge, later values winning",
      (o) => (o.enqueueUpsert("a", { title: "1", content: "c" }), o.enqueueUpsert("a", { title: "2", trashed: true })),
      [{ kind: "upsert", id: "a", body: { title: "2", content: "c", trashed: true } }],
    ],
    [
      "operations of different notes stay apart",
      (o) => (o.enqueueUpsert("a", { title: "1" }), o.enqueueRemove("b")),
      [{ kind: "upsert", id: "a", body: { title: "1" } }, { kind: "remove", id: "b" }],
    ],
    ["a live success clears the note's operation", (o) => (o.enqueueUpsert("a", { title: "1" }), o.clear("a")), null],
  ])("%s", (_, act, expected) => {
    const storage = memoryStorage();
    const o = createOutbox("u1", recordingSender().sender, storage);
    act(o);
    const ops = stored(storage);
    if (expected === null) expect(ops).toBeNull(); // the key is removed when empty
    else expect(ops.map(({ ts: _ts, ...rest }: { ts: number }) => rest)).toEqual(expected);
  });

  it("keeps each user's queue under its own key and reads an unreadable one as empty", () => {
    const storage = memoryStorage();
    createOutbox("u1", recordingSender().sender, storage).enqueueRemove("a");
    expect(storage.keys()).toEqual(["tdl-outbox-v1:u1"]);
    expect(createOutbox("u2", recordingSender().sender, storage).size()).toBe(0);
    storage.setItem("tdl-outbox-v1:u3", "{broken");
    expect(createOutbox("u3", recordingSender().sender, storage).size()).toBe(0);
  });

  it("shows the offline notice once until the queue drains", async () => {
    const o = createOutbox("u1", recordingSender().sender, memoryStorage());
    o.enqueueUpsert("a", { title: "1" });
    o.enqueueUpsert("b", { title: "1" });
    expect(toast.info).toHaveBeenCalledTimes(1);
    expect(toast.info).toHaveBeenCalledWith("You're offline — changes are kept on this device", {
      description: "They'll sync automatically when the connection is back.",
    });
    await o.flush();
    expect(toast.success).toHaveBeenCalledWith("All changes synced");
    o.enqueueRemove("c");
    expect(toast.info).toHaveBeenCalledTimes(2);
  });
});

describe("flush", () => {
  it("stops at a transient failure, keeping that operation and the rest, with no success notice", async () => {
    const storage = memoryStorage();
    const { sender, sent } = recordingSender((_, id) => (id === "b" ? failWith(503) : null));
    const o = createOutbox("u1", sender, storage);
    o.enqueueUpsert("a", { title: "1" });
    o.enqueueUpsert("b", { title: "2" });
    o.enqueueRemove("c");
    await o.flush();
    expect(sent).toEqual(['patch a {"title":"1"}', 'patch b {"title":"2"}']);
    expect(stored(storage).map((op: { id: string }) => op.id)).toEqual(["b", "c"]);
    expect(toast.success).not.toHaveBeenCalled();
  });

  it("drops permanently rejected operations and goes on", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { sender, sent } = recordingSender((_, id) => (id === "a" ? failWith(404) : id === "b" ? failWith(422) : null));
    const o = createOutbox("u1", sender, memoryStorage());
    o.enqueueRemove("a");
    o.enqueueUpsert("b", {});
    o.enqueueUpsert("c", {});
    await o.flush();
    expect(sent).toHaveLength(3);
    expect(o.size()).toBe(0);
    expect(warn).toHaveBeenCalledWith("outbox: dropping permanently-rejected op", "remove", "a", expect.anything());
    warn.mockRestore();
  });

  it("keeps an operation re-queued while its older version was being sent", async () => {
    let release!: () => void;
    const sender: OutboxSender = {
      patch: () => new Promise<void>((r) => (release = r)),
      remove: async () => {},
    };
    const storage = memoryStorage();
    const o = createOutbox("u1", sender, storage);
    vi.useFakeTimers({ now: 1000, toFake: ["Date"] });
    o.enqueueUpsert("a", { title: "old" });
    const flushing = o.flush();
    vi.setSystemTime(2000);
    o.enqueueUpsert("a", { content: "new" });
    await o.flush(); // overlapping flush does nothing
    release();
    await flushing;
    expect(stored(storage)).toEqual([{ kind: "upsert", id: "a", body: { title: "old", content: "new" }, ts: 2000 }]);
  });

  it("retries every 30 s while something is queued and stops the timer once drained", async () => {
    vi.useFakeTimers();
    let offline = true;
    const { sender, sent } = recordingSender(() => (offline ? failWith() : null));
    const o = createOutbox("u1", sender, memoryStorage());
    o.enqueueUpsert("a", {});
    await vi.advanceTimersByTimeAsync(29999);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(1);
    offline = false;
    await vi.advanceTimersByTimeAsync(30000);
    expect(o.size()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("start replays what a previous run left, and replays again when the window comes online", async () => {
    const storage = memoryStorage();
    let offline = true;
    const { sender, sent } = recordingSender(() => (offline ? failWith() : null));
    createOutbox("u1", sender, storage).enqueueUpsert("a", { title: "left over" });
    const next = createOutbox("u1", sender, storage);
    next.start();
    await Promise.resolve();
    expect(sent).toEqual(['patch a {"title":"left over"}']);
    offline = false;
    window.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(next.size()).toBe(0));
  });
});

describe("notes client with an outbox", () => {
  let scopeCounter = 0;
  const setup = (answer: (method: string, id: string) => Answer, fallback = false) => {
    const scope = `user-${++scopeCounter}`;
    const f = fakeFetch((c) => answer(c.method, decodeURIComponent(c.url.split("/").pop()!)));
    const api = createNotesApi(async () => "tok", { fetchImpl: f.impl, fallback, outboxScope: scope });
    const queue = () => JSON.parse(localStorage.getItem(OUTBOX_KEY_PREFIX + scope) ?? "[]");
    return { api, f, queue };
  };

  it("queues an offline edit and answers with a recognisable synthetic row", async () => {
    const { api, queue } = setup(() => new TypeError("fetch failed"));
    const answer = await api.update("n1", { title: "T", trashed: false, thumbnailUrl: "https://x/y.png" });
    expect(isQueuedRow(answer)).toBe(true);
    expect(answer).toMatchObject({ id: "n1", title: "T", content: "", category: "uncategorized", author: "", trashed: false, thumbnailUrl: "https://x/y.png" });
    expect(answer.updatedAt).toBe(answer.createdAt);
    expect(queue()).toMatchObject([{ kind: "upsert", id: "n1", body: { title: "T" } }]);
    expect(isOwnStamp("n1", answer.updatedAt)).toBe(false); // the device's clock is no server stamp
  });

  it.each<[string, Answer]>([
    ["a 503", json(503, {})],
    ["a 429", json(429, {})],
    ["a proxy's HTML page", html(200)],
  ])("treats %s as transient", async (_, answer) => {
    const { api, queue } = setup(() => answer);
    expect(isQueuedRow(await api.create({ id: "n1", title: "T" }))).toBe(true);
    expect(await api.remove("n2")).toBeNull();
    expect(queue().map((o: { kind: string; id: string }) => `${o.kind} ${o.id}`)).toEqual(["upsert n1", "remove n2"]);
  });

  it("raises instead of queueing a permanent failure or a create without an id", async () => {
    const rejected = setup(() => json(400, {}));
    await expect(rejected.api.update("n1", { title: "T" })).rejects.toMatchObject({ status: 400 });
    const offline = setup(() => new TypeError("fetch failed"));
    await expect(offline.api.create({ title: "no id" })).rejects.toThrow("fetch failed");
    expect([rejected.queue(), offline.queue()]).toEqual([[], []]);
  });

  it("a live save settles only the queued fields it carried", async () => {
    let online = false;
    const { api, queue } = setup((_, id) => (online ? json(200, { id, updatedAt: "2026-05-02T00:00:00.000Z" }) : new TypeError("down")));
    await api.update("n1", { trashed: true }); // trashed while offline
    await api.update("n1", { title: "old", content: "old" });
    online = true;
    await api.update("n1", { title: "new", content: "new", category: "Drafts" });
    expect(queue()).toMatchObject([{ kind: "upsert", id: "n1", body: { trashed: true } }]);
    expect(Object.keys(queue()[0].body)).toEqual(["trashed"]);
  });

  it("keeps an edit queued while a slower live save of the same note was on its way", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    let calls = 0;
    const scope = "user-slow";
    const impl = (async (url: string) => {
      if (++calls === 1) {
        await gate;
        return new Response(JSON.stringify({ id: "n1", updatedAt: "2026-05-03T00:00:00.000Z" }), {
          headers: { "Content-Type": "application/json" },
        });
      }
      throw new TypeError(`down: ${url}`);
    }) as typeof fetch;
    const api = createNotesApi(async () => "tok", { fetchImpl: impl, fallback: false, outboxScope: scope });
    const slow = api.update("n1", { title: "first" });
    await new Promise((r) => setTimeout(r, 5));
    await api.update("n1", { title: "second" }); // fails and is queued while the first is in flight
    release();
    await slow;
    expect(JSON.parse(localStorage.getItem(OUTBOX_KEY_PREFIX + scope)!)).toMatchObject([{ id: "n1", body: { title: "second" } }]);
  });

  it("a live success after an offline edit drops the queued operation; a replay records its stamp", async () => {
    let online = false;
    const { api, queue } = setup((_, id) =>
      online ? json(200, { id, updatedAt: id === "n2" ? "2026-05-01T00:00:00.000Z" : "2026-05-01T00:00:00.001Z" }) : new TypeError("down"),
    );
    await api.update("n1", { title: "a" });
    await api.update("n2", { title: "b" });
    online = true;
    await api.update("n1", { title: "a2" });
    expect(queue().map((o: { id: string }) => o.id)).toEqual(["n2"]);
    window.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(queue()).toEqual([]));
    expect(isOwnStamp("n2", "2026-05-01T00:00:00.000Z")).toBe(true);
  });
});
