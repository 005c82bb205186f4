// The wordmark: the product name in a variable font whose letters swell and
// widen as the pointer comes near.

import { useEffect, useRef, useState } from "react";
import { pressureAxis, wordmarkFontSize } from "../../lib/libraryNav";
import { usePrefersReducedMotion } from "../../hooks/usePrefersReducedMotion";
import "./Library.css";
// An open variable face with the weight and width axes the pressure effect
// animates, served from the app's own assets.
import FONT_URL from "@fontsource-variable/roboto-flex/files/roboto-flex-latin-standard-normal.woff2?url";

const FONT_FAMILY = "Tindral Wordmark VF";
/** Closer than this, the followed point has caught up with the pointer. */
const SETTLED_PX = 0.5;

let fontRequested = false;
function requestFont(): void {
  if (fontRequested || typeof FontFace === "undefined") return;
  fontRequested = true;
  const face = new FontFace(FONT_FAMILY, `url(${FONT_URL})`, { style: "normal" });
  face.load().then((loaded) => document.fonts.add(loaded), () => {
    // the fallback face stays; the box clips it
  });
}

export interface TextPressureProps {
  text: string;
  width: number;
  height: number;
  color?: string;
  weight?: number;
}

export function TextPressure({ text, width, height, color, weight = 600 }: TextPressureProps) {
  const reduced = usePrefersReducedMotion();
  const box = useRef<HTMLDivElement>(null);
  const letters = useRef<(HTMLSpanElement | null)[]>([]);
  const [fontSize, setFontSize] = useState(() => wordmarkFontSize(width, height, text.length));
  const chars = [...text.toUpperCase()];

  useEffect(requestFont, []);

  useEffect(() => {
    const el = box.current;
    if (!el) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const measure = () => {
      const w = el.getBoundingClientRect().width;
      if (w > 0) setFontSize(wordmarkFontSize(w, el.getBoundingClientRect().height, chars.length));
    };
    const later = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(measure, 100);
    };
    measure();
    const observer = new ResizeObserver(later);
    observer.observe(el);
    window.addEventListener("resize", later);
    return () => {
      if (timer) clearTimeout(timer);
      observer.disconnect();
      window.removeEventListener("resize", later);
    };
  }, [chars.length]);

  useEffect(() => {
    if (reduced) return;
    const el = box.current;
    if (!el) return;
    const rect = el.getBoundingClientRect();
    const pointer = { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    const tracked = { ...pointer };
    const last: string[] = [];
    // Frames run only while the letters still follow the pointer; a still page draws nothing.
    let frame = 0;
    const tick = () => {
      frame = 0;
      tracked.x += (pointer.x - tracked.x) / 15;
      tracked.y += (pointer.y - tracked.y) / 15;
      const half = el.getBoundingClientRect().width / 2 || 1;
      letters.current.forEach((span, i) => {
        if (!span) return;
        const r = span.getBoundingClientRect();
        const d = Math.hypot(tracked.x - (r.left + r.width / 2), tracked.y - (r.top + r.height / 2));
        const wght = Math.floor(pressureAxis(600, 900, d, half));
        const wdth = Math.floor(pressureAxis(5, 200, d, half));
        const style = `'wght' ${wght}, 'wdth' ${wdth}, 'ital' 0`;
        if (last[i] !== style) {
          last[i] = style;
          span.style.fontVariationSettings = style;
        }
      });
      if (Math.hypot(pointer.x - tracked.x, pointer.y - tracked.y) > SETTLED_PX) wake();
    };
    const wake = () => {
      if (!frame) frame = requestAnimationFrame(tick);
    };
    const onMove = (e: MouseEvent) => {
      pointer.x = e.clientX;
      pointer.y = e.clientY;
      wake();
    };
    const onTouch = (e: TouchEvent) => {
      const t = e.touches[0];
      if (!t) return;
      pointer.x = t.clientX;
      pointer.y = t.clientY;
      wake();
    };
    // The letters' boxes move when the wordmark is resized or its font arrives.
    const observer = new ResizeObserver(wake);
    observer.observe(el);
    document.fonts?.addEventListener("loadingdone", wake);
    window.addEventListener("mousemove", onMove);
    window.addEventListener("touchmove", onTouch, { passive: true });
    wake();
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      document.fonts?.removeEventListener("loadingdone", wake);
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("touchmove", onTouch);
    };
  }, [reduced, chars.length]);

  return (
    <div
      ref={box}
      className="tdl-wordmark"
      style={{ width, height, color, fontSize, fontFamily: `"${FONT_FAMILY}", "Bebas Neue", "IBM Plex Sans", sans-serif`, fontWeight: weight }}
      aria-label={text}
      role="img"
    >
      {chars.map((ch, i) => (
        <span
          key={i}
          ref={(el) => {
            letters.current[i] = el;
          }}
          style={{
            fontVariationSettings: `'wght' ${weight}, 'wdth' 100, 'ital' 0`,
            width: ch === " " ? "0.32em" : undefined,
          }}
          aria-hidden="true"
        >
          {ch}
        </span>
      ))}
    </div>
  );
}
