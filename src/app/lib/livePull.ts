// Keeps an open workspace current with the other devices of the account: a
// pull when the page comes back into view or gains focus, and one every
// interval while it is visible and online. React-free; the workspace wires
// the page's events to `trigger`.

/** How often a visible, online page asks the service for other devices' changes. */
export const LIVE_PULL_INTERVAL_MS = 30_000;
/** Browser-storage key that shortens (or lengthens) the interval, for tests and diagnosis. */
export const LIVE_PULL_INTERVAL_KEY = "tdl:v1:live-pull-ms";
/** A stored interval below this is raised to it, so a stray setting cannot hammer the service. */
const MIN_INTERVAL_MS = 500;

export interface LivePullEnv {
  isVisible(): boolean;
  isOnline(): boolean;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface LivePull {
  /** Pulls now with `work` (the regular pull by default) unless a pull is already running. */
  trigger(work?: () => Promise<void>): void;
  stop(): void;
}

/** The interval a stored setting asks for (see `LIVE_PULL_INTERVAL_KEY`), else the default. */
export function livePullInterval(stored: string | null): number {
  const ms = stored === null ? NaN : Number(stored);
  return Number.isFinite(ms) && ms > 0 ? Math.max(ms, MIN_INTERVAL_MS) : LIVE_PULL_INTERVAL_MS;
}

/**
 * Starts the periodic pull. The interval counts from the last pull, so a
 * focus pull does not run again moments later from the timer; a trigger
 * while a pull runs is dropped (that pull already brings the changes).
 */
export function startLivePull(pull: () => Promise<void>, intervalMs: number, env: LivePullEnv): LivePull {
  let running = false;
  let stopped = false;
  let timer: unknown = null;

  const schedule = () => {
    if (timer !== null) env.clearTimer(timer);
    timer = stopped ? null : env.setTimer(tick, intervalMs);
  };

  const run = (work: () => Promise<void>) => {
    if (running || stopped) return;
    running = true;
    schedule();
    void work()
      .catch(() => undefined)
      .finally(() => {
        running = false;
      });
  };

  function tick() {
    timer = null;
    if (env.isVisible() && env.isOnline()) run(pull);
    else schedule();
  }

  schedule();
  return {
    trigger: (work = pull) => run(work),
    stop() {
      stopped = true;
      if (timer !== null) env.clearTimer(timer);
      timer = null;
    },
  };
}

/** The page's own visibility, connectivity and timers. */
export const browserLivePullEnv: LivePullEnv = {
  isVisible: () => typeof document === "undefined" || document.visibilityState !== "hidden",
  isOnline: () => typeof navigator === "undefined" || navigator.onLine !== false,
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};
