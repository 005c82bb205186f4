// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { emitVaultNotesChanged, VAULT_NOTES_CHANGED } from "./vaultEvents";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function countWindowEvents(): () => number {
  let seen = 0;
  window.addEventListener(VAULT_NOTES_CHANGED, () => seen++);
  return () => seen;
}

describe("emitVaultNotesChanged", () => {
  it("tells this window and every window through the host", async () => {
    const postMessage = vi.fn().mockResolvedValue(null);
    vi.stubGlobal("webkit", { messageHandlers: { tindral: { postMessage } } });
    const seen = countWindowEvents();
    await emitVaultNotesChanged();
    expect(seen()).toBe(1);
    expect(postMessage).toHaveBeenCalledWith({
      cmd: "event.emit",
      args: { event: "tindral://vault-notes-changed" },
    });
  });

  it("still tells this window when there is no host or the host fails", async () => {
    const seen = countWindowEvents();
    await emitVaultNotesChanged();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.stubGlobal("webkit", {
      messageHandlers: { tindral: { postMessage: vi.fn().mockRejectedValue(new Error("gone")) } },
    });
    await expect(emitVaultNotesChanged()).resolves.toBeUndefined();
    expect(seen()).toBe(2);
  });
});
