// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountEachTest } from "./testing/mountEachTest";

const host = vi.hoisted(() => ({
  focusListener: null as ((focused: boolean) => void) | null,
  hide: vi.fn(() => Promise.resolve()),
}));

vi.mock("../desktop/shell", () => ({
  hostWindow: {
    hide: host.hide,
    onFocusChanged: (listener: (focused: boolean) => void) => {
      host.focusListener = listener;
      return () => {
        host.focusListener = null;
      };
    },
  },
}));
vi.mock("./lib/notesSync", () => ({ notesSync: { vaultCreateNote: vi.fn() } }));
vi.mock("./lib/vaultEvents", () => ({ emitVaultNotesChanged: vi.fn() }));
vi.mock("./lib/vaultUser", () => ({ getVaultUserId: () => "device" }));

const { default: CaptureApp } = await import("./CaptureApp");

const dom = mountEachTest();

function setPageHidden(hidden: boolean) {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
  document.dispatchEvent(new Event("visibilitychange"));
}

const focusChanged = (focused: boolean) => act(() => host.focusListener?.(focused));

describe("CaptureApp focus handling", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    host.hide.mockClear();
    setPageHidden(false);
    act(() => dom.root.render(<CaptureApp />));
  });
  afterEach(() => vi.useRealTimers());

  it("puts the keyboard in the text field as soon as the panel gains focus", () => {
    const field = dom.container.querySelector("textarea")!;
    field.blur();
    focusChanged(true);
    // No frame has been painted: the very next key must still reach the field.
    expect(document.activeElement).toBe(field);
  });

  it.each([
    ["a loss that the focus does not recover from", [false], 1],
    ["the brief loss of the shortcut's key grab", [false, true], 0],
  ])("hides after %s", (_, events, hides) => {
    for (const focused of events) focusChanged(focused);
    vi.advanceTimersByTime(1000);
    expect(host.hide).toHaveBeenCalledTimes(hides);
  });

  it("never hides a re-shown panel for a focus loss that came with the last hide", () => {
    setPageHidden(true);
    focusChanged(false); // arrives after the page went hidden
    setPageHidden(false); // shown again before the grace period ran out
    vi.advanceTimersByTime(1000);
    expect(host.hide).not.toHaveBeenCalled();
  });

  it("drops a pending hide when the panel is hidden and shown again", () => {
    focusChanged(false);
    setPageHidden(true);
    setPageHidden(false);
    vi.advanceTimersByTime(1000);
    expect(host.hide).not.toHaveBeenCalled();
  });
});
