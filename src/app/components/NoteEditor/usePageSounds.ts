// The note page's typing and scrolling feedback: the typing sound, the tick
// per 60 px of the user's own scrolling, the scroll percentage and the
// typing flag that the heading index fades by.

import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { playTick, playType } from "../../lib/sound/soundEngine";
import { createScrollTicker, isScrollKey, isTypingKey, scrollPercent } from "./pageSounds";

export const TYPING_CLEARS_MS = 1200;

/** Plays the typing sound for inserting keys anywhere on the page, and ticks while the user scrolls the body. Gives the scroll percentage (whole numbers). */
export function usePageSounds(scrollRoot: RefObject<HTMLElement | null>): number {
  const [percent, setPercent] = useState(0);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTypingKey(e)) playType();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  useEffect(() => {
    const el = scrollRoot.current;
    if (!el) return;
    const ticker = createScrollTicker();
    ticker.reset(el.scrollTop);
    const manual = () => ticker.manualInput();
    const onKey = (e: KeyboardEvent) => {
      if (isScrollKey(e.key)) ticker.manualInput();
    };
    const onScroll = () => {
      // Whole percents: the page redraws only when the figure changes.
      setPercent(Math.round(scrollPercent(el)));
      if (ticker.scrolled(el.scrollTop)) playTick();
    };
    el.addEventListener("wheel", manual, { passive: true });
    el.addEventListener("touchmove", manual, { passive: true });
    el.addEventListener("keydown", onKey);
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      el.removeEventListener("wheel", manual);
      el.removeEventListener("touchmove", manual);
      el.removeEventListener("keydown", onKey);
      el.removeEventListener("scroll", onScroll);
    };
  }, [scrollRoot]);

  return percent;
}

/** True from a body change until 1200 ms after the last one; `noteTyping` marks a change. */
export function useTypingFlag(): [typing: boolean, noteTyping: () => void] {
  const [typing, setTyping] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const noteTyping = useCallback(() => {
    setTyping(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setTyping(false), TYPING_CLEARS_MS);
  }, []);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  return [typing, noteTyping];
}
