// When the note page plays its typing and scrolling sounds.

/** Keys that scroll the page when pressed on it. */
const SCROLL_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);
export const MANUAL_SCROLL_MS = 250;
export const TICK_EVERY_PX = 60;

/** A key press in editable text that inserts something: one character or Enter, unrepeated, unmodified. */
export function isTypingKey(e: Pick<KeyboardEvent, "key" | "repeat" | "ctrlKey" | "metaKey" | "altKey" | "target">): boolean {
  if (e.repeat || e.ctrlKey || e.metaKey || e.altKey) return false;
  if (!(e.key === "Enter" || [...e.key].length === 1)) return false;
  const target = e.target as HTMLElement | null;
  if (!target || typeof target.closest !== "function") return false;
  return target.isContentEditable || target.tagName === "INPUT" || target.tagName === "TEXTAREA";
}

export function isScrollKey(key: string): boolean {
  return SCROLL_KEYS.has(key);
}

/**
 * Ticks once per 60 px of scrolling, and only while the user is the one
 * scrolling: a wheel, touch or scrolling key opens a short window, and
 * scrolling outside it (the program's own) moves the tick point silently.
 */
export function createScrollTicker(now: () => number = () => performance.now()) {
  let manualUntil = -Infinity;
  let tickAt = 0;
  return {
    reset(offset: number) {
      tickAt = offset;
    },
    manualInput() {
      manualUntil = now() + MANUAL_SCROLL_MS;
    },
    /** Whether this scroll offset should tick. */
    scrolled(offset: number): boolean {
      if (Math.abs(offset - tickAt) <= TICK_EVERY_PX) return false;
      tickAt = offset;
      return now() <= manualUntil;
    },
  };
}

/** How far down the body is scrolled, 0 to 100; 0 when it does not scroll. */
export function scrollPercent(el: Pick<HTMLElement, "scrollTop" | "scrollHeight" | "clientHeight">): number {
  const max = el.scrollHeight - el.clientHeight;
  return max > 0 ? (el.scrollTop / max) * 100 : 0;
}
