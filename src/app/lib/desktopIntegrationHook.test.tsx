// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { mountEachTest } from "../testing/mountEachTest";
import { useDesktopIntegration } from "./desktopIntegration";
import { importOpenedMarkdownFile } from "./openedFiles";

vi.mock("../../config", async (original) => ({ ...(await original<object>()), IS_DESKTOP: true }));
vi.mock("../../desktop/shell", async (original) => ({
  ...(await original<object>()),
  hostDeepLink: {
    getCurrent: async () => ["file:///home/u/Plan.md"],
    onOpenUrl: () => () => {},
  },
  listenHostEvent: () => () => {},
}));
vi.mock("./openedFiles", async () => {
  const { openedRecord } = await import("./testing/openedRecord");
  return { importOpenedMarkdownFile: vi.fn(async () => openedRecord("note-1700000000000-abcdef", "Plan")) };
});
vi.mock("./vaultEvents", () => ({ emitVaultNotesChanged: async () => {} }));

const dom = mountEachTest();
const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

function Workspace({ navigate }: { navigate: (to: string) => void }) {
  useDesktopIntegration(navigate);
  return null;
}

describe("useDesktopIntegration", () => {
  it("opens the launch's file once, though the router hands it a new navigate after each move", async () => {
    const first = vi.fn();
    act(() => dom.root.render(<Workspace navigate={first} />));
    await settle();
    expect(first).toHaveBeenCalledWith("/note/plan-abcdef");

    // Leaving the note: the router's navigate is a new function now.
    const second = vi.fn();
    act(() => dom.root.render(<Workspace navigate={second} />));
    await settle();
    expect(importOpenedMarkdownFile).toHaveBeenCalledTimes(1);
    expect(second).not.toHaveBeenCalled();
  });
});
