import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiNote } from "./note";
import {
  claimDeviceVault,
  DEVICE_VAULT_ID,
  vaultClearUser,
  vaultDelete,
  vaultGet,
  vaultList,
  vaultPut,
  vaultPutMany,
} from "./notesVault";
import { applyPushResponse, asDirtyLocal, asSynced, type VaultNote } from "./vaultRecords";

function synced(id: string, updatedAt: string, over: Partial<ApiNote> = {}): VaultNote {
  return asSynced({
    id,
    title: id,
    content: `body of ${id}`,
    category: "uncategorized",
    author: "Ada",
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt,
    trashed: false,
    ...over,
  });
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("vault storage", () => {
  it("keeps scopes apart, strips the storage fields and lists newest first", async () => {
    await vaultPutMany("u1", [
      synced("a", "2026-01-01T00:00:01.000Z"),
      synced("b", "2026-01-01T00:00:03.000Z"),
      synced("c", "2026-01-01T00:00:02.000Z"),
    ]);
    await vaultPut("u2", synced("a", "2026-01-01T00:00:09.000Z", { title: "other user's a" }));

    const list = await vaultList("u1");
    expect(list.map((n) => n.id)).toEqual(["b", "c", "a"]);
    expect(list[0]).not.toHaveProperty("key");
    expect(list[0]).not.toHaveProperty("userId");
    expect(list[2]).toEqual(synced("a", "2026-01-01T00:00:01.000Z"));
    expect((await vaultGet("u2", "a"))?.title).toBe("other user's a");
    expect(await vaultList("nobody")).toEqual([]);
  });

  it("put replaces, delete and clear touch only their scope", async () => {
    await vaultPutMany("u1", [synced("a", "2026-01-01T00:00:01.000Z"), synced("b", "2026-01-01T00:00:02.000Z")]);
    await vaultPut("u2", synced("a", "2026-01-01T00:00:01.000Z"));
    await vaultPut("u1", { ...synced("a", "2026-01-01T00:00:05.000Z"), title: "renamed" });
    expect((await vaultList("u1")).map((n) => n.title)).toEqual(["renamed", "b"]);

    await vaultDelete("u1", "b");
    expect(await vaultGet("u1", "b")).toBeNull();
    await vaultClearUser("u1");
    expect(await vaultList("u1")).toEqual([]);
    expect(await vaultList("u2")).toHaveLength(1);
  });

  it("stores a batch in one transaction: a bad record stores none of it", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const unstorable = { ...synced("b", "2026-01-01T00:00:02.000Z"), thumbnailUrl: (() => "x") as never };
    await vaultPutMany("u1", [synced("a", "2026-01-01T00:00:01.000Z"), unstorable]);
    expect(warn.mock.calls[0][1]).toMatchObject({ message: "IDB request failed" });
    expect(await vaultList("u1")).toEqual([]);
  });

  it("never raises when IndexedDB is missing: reads are empty, writes are dropped", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.stubGlobal("indexedDB", undefined);
    await expect(vaultPut("u1", synced("a", "2026-01-01T00:00:01.000Z"))).resolves.toBeUndefined();
    await expect(vaultList("u1")).resolves.toEqual([]);
    await expect(vaultGet("u1", "a")).resolves.toBeNull();
    await expect(claimDeviceVault("u1")).resolves.toBe(0);
    expect(String(warn.mock.calls[0][1])).toContain("IndexedDB unavailable");
  });

  it("folds a push answer while the user keeps typing, through the stored record", async () => {
    const start = synced("a", "2026-01-01T00:00:01.000Z");
    await vaultPut("u1", asDirtyLocal({ ...start, content: "sent text" }, start));
    const sent = (await vaultGet("u1", "a"))!;
    // The user types again before the answer arrives.
    await vaultPut("u1", asDirtyLocal({ ...sent, content: "sent text, and more" }, sent));
    const answer = { ...sent, updatedAt: "2026-01-01T00:00:07.000Z" };
    const current = (await vaultGet("u1", "a"))!;
    await vaultPut("u1", applyPushResponse(current, sent, answer));

    expect(await vaultGet("u1", "a")).toMatchObject({
      content: "sent text, and more",
      dirty: true,
      baseUpdatedAt: "2026-01-01T00:00:07.000Z",
    });
  });
});

describe("claimDeviceVault", () => {
  it("moves captured notes in as unsynced, discards ids the user has and empties the device scope", async () => {
    await vaultPutMany(DEVICE_VAULT_ID, [
      { ...synced("captured", "2026-01-01T00:00:02.000Z"), author: "" },
      { ...synced("shared", "2026-01-01T00:00:03.000Z"), content: "device copy" },
      {
        ...synced("trashed", "2026-01-01T00:00:04.000Z", { trashed: true }),
        conflictServer: synced("trashed", "2026-01-01T00:00:05.000Z"),
      },
    ]);
    const users = synced("shared", "2026-01-01T00:00:01.000Z", { content: "user copy" });
    await vaultPut("u1", users);

    expect(await claimDeviceVault("u1")).toBe(2);
    expect(await vaultList(DEVICE_VAULT_ID)).toEqual([]);
    expect(await vaultGet("u1", "shared")).toEqual(users);
    expect(await vaultGet("u1", "captured")).toMatchObject({
      author: "Me",
      dirty: true,
      baseUpdatedAt: null,
      conflictServer: null,
    });
    expect(await vaultGet("u1", "trashed")).toMatchObject({
      author: "Ada",
      trashed: true,
      dirty: true,
      baseUpdatedAt: null,
      conflictServer: null,
    });
  });

  it.each([
    ["an empty scope", "", DEVICE_VAULT_ID],
    ["the device scope itself", DEVICE_VAULT_ID, DEVICE_VAULT_ID],
    ["a custom device scope claimed into itself", "kiosk", "kiosk"],
  ])("claiming into %s moves nothing", async (_name, scope, deviceScope) => {
    await vaultPut(deviceScope, synced("captured", "2026-01-01T00:00:02.000Z"));
    expect(await claimDeviceVault(scope, deviceScope)).toBe(0);
    expect(await vaultList(deviceScope)).toHaveLength(1);
  });

  it("claims nothing from an empty device scope", async () => {
    await vaultPut("u1", synced("a", "2026-01-01T00:00:02.000Z"));
    expect(await claimDeviceVault("u1")).toBe(0);
    expect(await vaultList("u1")).toHaveLength(1);
  });
});
