// How many whole lines of a card's text preview fit in the room the card
// leaves it, so a card with pictures shows fewer lines instead of cutting
// a line (or the title) in half.

import { useLayoutEffect, useState, type RefObject } from "react";

/** Whole lines of `lineHeight` that fit in `height`, at most `max` (0 when none fits). */
export function linesThatFit(height: number, lineHeight: number, max: number): number {
  if (!(lineHeight > 0)) return max;
  return Math.max(0, Math.min(max, Math.floor((height + 0.5) / lineHeight)));
}

/** `max` until measured; then the lines (of the element's line height) that fit its own height, kept current on resize. */
export function useFittedLines(ref: RefObject<HTMLElement | null>, max: number): number {
  const [lines, setLines] = useState(max);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const measure = () => setLines(linesThatFit(el.clientHeight, parseFloat(getComputedStyle(el).lineHeight), max));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref, max]);
  return lines;
}
