// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountEachTest } from "../../testing/mountEachTest";
import { TextPressure } from "./TextPressure";

const dom = mountEachTest();

// Animation frames run only when the test says so.
let frames: FrameRequestCallback[] = [];
const runFrames = (limit = 1000) => {
  let ran = 0;
  while (frames.length > 0 && ran < limit) {
    const queued = frames;
    frames = [];
    act(() => queued.forEach((cb) => cb(performance.now())));
    ran += 1;
  }
  return ran;
};

beforeEach(() => {
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
});
afterEach(() => vi.unstubAllGlobals());

describe("TextPressure", () => {
  it("draws the letters once and then asks for no frames while nothing moves", () => {
    act(() => dom.root.render(<TextPressure text="Tindral" width={168} height={34} />));
    expect(runFrames()).toBe(1);
    expect(frames).toHaveLength(0);
  });

  it("follows a pointer move until it has caught up, then stops", () => {
    act(() => dom.root.render(<TextPressure text="Tindral" width={168} height={34} />));
    runFrames();
    act(() => {
      window.dispatchEvent(new MouseEvent("mousemove", { clientX: 400, clientY: 300 }));
    });
    const ran = runFrames();
    expect(ran).toBeGreaterThan(10);
    expect(ran).toBeLessThan(1000);
    expect(frames).toHaveLength(0);
  });
});
