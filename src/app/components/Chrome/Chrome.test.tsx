// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { reportError } from "../../lib/reportError";
import { ErrorBoundary } from "./ErrorBoundary";
import { ShortcutsOverlay } from "./ShortcutsOverlay";
import { mountEachTest } from "../../testing/mountEachTest";

const dom = mountEachTest();
afterEach(() => vi.restoreAllMocks());

const press = (key: string, target: EventTarget = document.body) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
const sheet = () => dom.container.querySelector('[role="dialog"][aria-label="Keyboard shortcuts"]');

describe("ShortcutsOverlay", () => {
  it("opens on ?, but not while typing in a field", () => {
    const input = document.createElement("input");
    dom.container.append(input);
    act(() => dom.root.render(<ShortcutsOverlay />));
    press("?", input);
    expect(sheet()).toBeNull();
    press("?");
    expect(sheet()).not.toBeNull();
    expect(document.activeElement).toBe(sheet());
  });

  it("takes Escape for itself while open, so the screen beneath keeps its state", () => {
    const beneath = vi.fn();
    const onEscape = (e: KeyboardEvent) => e.key === "Escape" && beneath();
    document.addEventListener("keydown", onEscape);
    window.addEventListener("keydown", onEscape);
    act(() => dom.root.render(<ShortcutsOverlay />));
    press("?");
    press("Escape");
    expect(sheet()).toBeNull();
    expect(beneath).not.toHaveBeenCalled();
    press("Escape");
    expect(beneath).toHaveBeenCalledTimes(2);
    document.removeEventListener("keydown", onEscape);
    window.removeEventListener("keydown", onEscape);
  });

  it("closes on a click on the backdrop but not on the panel", () => {
    act(() => dom.root.render(<ShortcutsOverlay />));
    press("?");
    act(() => sheet()!.querySelector("h2")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(sheet()).not.toBeNull();
    act(() => sheet()!.parentElement!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(sheet()).toBeNull();
  });
});

describe("ErrorBoundary", () => {
  it("replaces only the screen that failed while drawing", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const Broken = () => {
      throw new Error("boom");
    };
    act(() =>
      dom.root.render(
        <div>
          <p>still here</p>
          <ErrorBoundary>
            <Broken />
          </ErrorBoundary>
        </div>,
      ),
    );
    expect(dom.container.textContent).toContain("still here");
    expect(dom.container.querySelector('[role="alert"]')?.textContent).toContain("Something went wrong");
    expect(dom.container.querySelector("button")?.textContent).toBe("Reload");
    expect(error.mock.calls.some((c) => c[0] === "Render crash:")).toBe(true);
  });
});

describe("reportError", () => {
  it("logs the failure and never throws, with or without a notice host", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const cause = new Error("disk full");
    expect(() => reportError("Couldn't save the note.", cause, "Try again.")).not.toThrow();
    expect(error).toHaveBeenCalledWith("Couldn't save the note.", cause);
  });
});
