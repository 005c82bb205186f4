import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LIVE_PULL_INTERVAL_MS, livePullInterval, startLivePull, type LivePullEnv } from "./livePull";

describe("startLivePull", () => {
  let visible: boolean;
  let online: boolean;
  let env: LivePullEnv;

  beforeEach(() => {
    vi.useFakeTimers();
    visible = true;
    online = true;
    env = {
      isVisible: () => visible,
      isOnline: () => online,
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    };
  });
  afterEach(() => vi.useRealTimers());

  it("pulls once per interval only while the page is visible and online", async () => {
    const pull = vi.fn(async () => {});
    const live = startLivePull(pull, 1000, env);
    await vi.advanceTimersByTimeAsync(3000);
    expect(pull).toHaveBeenCalledTimes(3);

    visible = false;
    await vi.advanceTimersByTimeAsync(3000);
    online = false;
    visible = true;
    await vi.advanceTimersByTimeAsync(3000);
    expect(pull).toHaveBeenCalledTimes(3);

    online = true;
    await vi.advanceTimersByTimeAsync(1000);
    expect(pull).toHaveBeenCalledTimes(4);

    live.stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(pull).toHaveBeenCalledTimes(4);
  });

  it("pulls at once on a trigger, restarts the interval from there, and drops triggers while a pull runs", async () => {
    let finish: () => void = () => {};
    const pull = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const focusWork = vi.fn(async () => {});
    const live = startLivePull(pull, 1000, env);

    await vi.advanceTimersByTimeAsync(900);
    live.trigger();
    expect(pull).toHaveBeenCalledTimes(1);
    live.trigger(focusWork);
    expect(focusWork).not.toHaveBeenCalled();

    finish();
    await vi.advanceTimersByTimeAsync(900);
    expect(pull).toHaveBeenCalledTimes(1);
    live.trigger(focusWork);
    expect(focusWork).toHaveBeenCalledTimes(1);
    live.stop();
  });

  it("keeps going after a failed pull", async () => {
    const pull = vi.fn(async () => {
      throw new Error("offline");
    });
    const live = startLivePull(pull, 1000, env);
    await vi.advanceTimersByTimeAsync(2000);
    expect(pull).toHaveBeenCalledTimes(2);
    live.stop();
  });
});

describe("livePullInterval", () => {
  it.each([
    [null, LIVE_PULL_INTERVAL_MS],
    ["2000", 2000],
    ["10", 500],
    ["0", LIVE_PULL_INTERVAL_MS],
    ["soon", LIVE_PULL_INTERVAL_MS],
  ])("stored %s gives %i ms", (stored, ms) => expect(livePullInterval(stored)).toBe(ms));
});
