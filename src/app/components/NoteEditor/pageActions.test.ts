import { describe, expect, it, vi } from "vitest";
import { dispatchPageAction, pageActionHandlers, unavailableActions } from "./pageActions";

describe("the page's action dispatch", () => {
  it("runs exactly the handler of the chosen action", () => {
    const handlers = { search: vi.fn(), print: vi.fn(), delete: vi.fn() };
    expect(dispatchPageAction("print", handlers)).toBe(true);
    expect(handlers.print).toHaveBeenCalledTimes(1);
    expect(handlers.search).not.toHaveBeenCalled();
    expect(handlers.delete).not.toHaveBeenCalled();
  });

  it("lists the actions without a handler as unavailable and runs nothing for them", () => {
    const handlers = { theme: vi.fn(), sound: vi.fn(), delete: vi.fn() };
    expect([...unavailableActions(handlers)].sort()).toEqual(
      ["ai", "download", "print", "read", "restore", "search", "typography"],
    );
    expect(dispatchPageAction("read", handlers)).toBe(false);
  });
});

describe("the page's actions", () => {
  const sources = (shown: string[], extra = {}) => {
    const calls: string[] = [];
    const src = {
      shows: (o: string) => shown.includes(o),
      openOverlay: (o: string) => calls.push(`open ${o}`),
      toggleOverlay: (o: string) => calls.push(`toggle ${o}`),
      toggleTheme: () => calls.push("theme"),
      toggleSound: () => calls.push("sound"),
      onDelete: () => calls.push("delete"),
      ...extra,
    };
    return { calls, handlers: pageActionHandlers(src as Parameters<typeof pageActionHandlers>[0]) };
  };

  it.each([
    ["search", "open search"],
    ["ai", "toggle insights"],
    ["download", "open export"],
    ["print", "open print"],
    ["typography", "open typography"],
    ["theme", "theme"],
    ["sound", "sound"],
    ["delete", "delete"],
  ] as const)("%s does %s", (action, effect) => {
    const { calls, handlers } = sources(["search", "insights", "export", "print", "typography"]);
    dispatchPageAction(action, handlers);
    expect(calls).toEqual([effect]);
  });

  it("offers only what the page shows, and Restore in place of Delete for a note from the trash", () => {
    const restore = vi.fn();
    const { handlers } = sources(["search"], { onRestore: restore });
    expect([...unavailableActions(handlers)].sort()).toEqual(["ai", "delete", "download", "print", "read", "typography"]);
    dispatchPageAction("restore", handlers);
    expect(restore).toHaveBeenCalledTimes(1);
  });
});
