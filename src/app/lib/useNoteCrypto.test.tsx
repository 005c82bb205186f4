// @vitest-environment jsdom
import { useMemo } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";
import type { KeyRecord } from "./crypto";
import type { KeysApi } from "./notesApi";
import { useNoteCrypto, type NoteCryptoHandle } from "./useNoteCrypto";

// The key work runs on real timers (PBKDF2), so this test lets React render on
// its own scheduler and polls, instead of wrapping updates in act().
afterEach(() => sessionStorage.clear());

it("waits for the user id, then creates a key; a new user starts again at loading", async () => {
  const records = new Map<string, KeyRecord>();
  let currentUser = "";
  const get = vi.fn(async () => records.get(currentUser) ?? null);
  const put = vi.fn(async (r: KeyRecord) => void records.set(currentUser, r));
  let handle!: NoteCryptoHandle;
  const seen: string[] = [];
  const rendered: [string, CryptoKey | null][] = [];
  function Probe({ user }: { user: string }) {
    const keysApi = useMemo<KeysApi>(() => ((currentUser = user), { get, put }), [user]);
    handle = useNoteCrypto(keysApi, user);
    if (seen[seen.length - 1] !== handle.status) seen.push(handle.status);
    rendered.push([user, handle.dek]);
    return null;
  }
  const settle = () => vi.waitFor(() => expect(handle.status).toBe("unlocked"));
  const renderFor = (user: string) => {
    root.render(<Probe user={user} />);
    return vi.waitFor(() => expect(currentUser).toBe(user));
  };
  const root = createRoot(document.createElement("div"));

  await renderFor("anon");
  await new Promise((r) => setTimeout(r, 50));
  expect(handle.status).toBe("loading");
  expect(get).not.toHaveBeenCalled(); // no key may be wrapped under the placeholder

  await renderFor("user_1");
  await settle();
  const firstDek = handle.dek;
  expect(firstDek).not.toBeNull();
  expect(put).toHaveBeenCalledTimes(1);

  await renderFor("user_2");
  await settle();
  expect(seen).toEqual(["loading", "unlocked", "loading", "unlocked"]);
  expect(handle.dek).not.toBe(firstDek);
  // Not even one render hands the previous user's key to the next user.
  expect(rendered.filter(([user, dek]) => user === "user_2" && dek === firstDek)).toEqual([]);
  expect(put).toHaveBeenCalledTimes(2);
  root.unmount();
});
