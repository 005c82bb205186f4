// The math of the library's dock-like navigation and of the wordmark.

export const NAV_ARC = { magnify: 0.4, magnifySpread: 34, bulge: 32, bulgeSpread: 70, maxBlur: 5 } as const;

/** Strength of the effect: full, or 35 % when the navigation has to scroll. */
export const navStrength = (scrolls: boolean) => (scrolls ? 0.35 : 1);

export interface RowEffect {
  scale: number;
  shift: number;
  blur: number;
  opacity: number;
}

/** The look of a row `d` px from the anchor at the given strength and depth. */
export function navRowEffect(d: number, strength: number, depth: number): RowEffect {
  const scale = 1 + NAV_ARC.magnify * strength * Math.exp(-((d / NAV_ARC.magnifySpread) ** 2)) * depth;
  const shift = NAV_ARC.bulge * strength * Math.exp(-((d / NAV_ARC.bulgeSpread) ** 2)) * depth;
  const blur = Math.min(NAV_ARC.maxBlur, Math.max(0, (Math.abs(d) - 20) / 30));
  return { scale, shift, blur, opacity: Math.max(0.42, 1 - 0.12 * blur) };
}

/** The navigation scrolls when its content is more than 4 px taller than its box. */
export const navNeedsScroll = (contentHeight: number, boxHeight: number) => contentHeight - boxHeight > 4;

/** attr(min, max) of the wordmark: swells towards the tracked point. */
export function pressureAxis(min: number, max: number, distance: number, halfWidth: number): number {
  return Math.max(min, max - Math.abs((max * distance) / halfWidth) + min);
}

/** Font size of the wordmark for its box. */
export function wordmarkFontSize(boxWidth: number, boxHeight: number, letters: number): number {
  const fit = boxWidth / (letters / 2);
  return Math.min(Math.max(fit, 24), boxHeight * 1.15, 30);
}
