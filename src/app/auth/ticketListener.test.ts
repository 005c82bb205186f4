import { describe, expect, it, vi } from "vitest";
import { deepLinkForTicket } from "./desktopHandoff";
import { listenForDesktopAuthTicket, ticketFromUrl, type DeepLinkSource } from "./ticketListener";

describe("ticketFromUrl", () => {
  it.each([
    ["tindral://auth?ticket=abc", "abc"],
    ["tindral://auth?ticket=a%2Bb%26c", "a+b&c"],
    ["tindral://anything/else?x=1&ticket=t2", "t2"],
    ["tindral://auth", null],
    ["tindral-app://app/?ticket=abc", null],
    ["https://example.com/?ticket=abc", null],
    ["file:///Users/a/notes/x.md?ticket=abc", null],
    ["not a url", null],
  ])("%s → %s", (url, ticket) => {
    expect(ticketFromUrl(url)).toBe(ticket);
  });

  it("reads back the ticket of the link the browser page builds, whatever its characters", () => {
    const ticket = "tk_+/=?&# é";
    expect(ticketFromUrl(deepLinkForTicket(ticket))).toBe(ticket);
  });
});

/** A deep-link service whose current set and live deliveries the test controls. */
function fakeSource(current: string[] | null | Error) {
  let deliver: ((urls: string[]) => void) | null = null;
  const unsubscribe = vi.fn(() => {
    deliver = null;
  });
  let resolveCurrent!: () => void;
  const currentRead = new Promise<void>((r) => (resolveCurrent = r));
  const source: DeepLinkSource = {
    getCurrent: async () => {
      await currentRead;
      if (current instanceof Error) throw current;
      return current;
    },
    onOpenUrl: (callback) => {
      deliver = callback;
      return unsubscribe;
    },
  };
  return {
    source,
    unsubscribe,
    answerCurrent: async () => {
      resolveCurrent();
      await new Promise((r) => setTimeout(r, 0));
    },
    open: (...urls: string[]) => deliver?.(urls),
    subscribed: () => deliver !== null,
  };
}

describe("listenForDesktopAuthTicket", () => {
  it("delivers the first ticket of the links the app was opened with, and no other", async () => {
    const host = fakeSource(["file:///a.md", "tindral://auth?ticket=first", "tindral://auth?ticket=second"]);
    const onTicket = vi.fn();
    listenForDesktopAuthTicket(onTicket, host.source);
    expect(host.subscribed()).toBe(false);
    await host.answerCurrent();
    host.open("tindral://auth?ticket=later");
    expect(onTicket.mock.calls).toEqual([["first"]]);
  });

  it("subscribes after the current set, skips links without a ticket and keeps only the first ticket", async () => {
    const host = fakeSource(new Error("no host"));
    const onTicket = vi.fn();
    listenForDesktopAuthTicket(onTicket, host.source);
    await host.answerCurrent();
    host.open("tindral://auth", "https://example.com/?ticket=nope");
    host.open("file:///x.md", "tindral://auth?ticket=live", "tindral://auth?ticket=other");
    host.open("tindral://auth?ticket=again");
    expect(onTicket.mock.calls).toEqual([["live"]]);
  });

  it("detaching stops deliveries, even before the current set was read", async () => {
    const early = fakeSource(["tindral://auth?ticket=cold"]);
    const onEarly = vi.fn();
    listenForDesktopAuthTicket(onEarly, early.source)();
    await early.answerCurrent();
    expect([onEarly.mock.calls.length, early.subscribed()]).toEqual([0, false]);

    const late = fakeSource(null);
    const onLate = vi.fn();
    const detach = listenForDesktopAuthTicket(onLate, late.source);
    await late.answerCurrent();
    detach();
    expect(late.unsubscribe).toHaveBeenCalledOnce();
    late.open("tindral://auth?ticket=x");
    expect(onLate).not.toHaveBeenCalled();
  });
});
