// The Action Puck's dial: its nine sections, their angles, where the dial sits
// in the window and which section a pointer is over. Angles are in degrees on
// screen: 0 to the right, 90 downwards.

export type ActionId = "search" | "ai" | "read" | "theme" | "sound" | "download" | "print" | "delete" | "restore" | "typography";

export const SECTION_COUNT = 9;
export const SECTION_SPAN = 40;
export const FIRST_SECTION_START = 291;
export const OUTER_RADIUS = 112;
export const RING_INNER_RADIUS = 64;
export const RING_OUTER_RADIUS = 104;
export const HUB_RADIUS = 60;
export const BLOCK_RADIUS = 84;
export const SECTOR_INSET = 1.5;
export const MAX_TILT = 12.5;
export const WINDOW_MARGIN = 12;
/** Below this many milliseconds after opening, releasing a held press runs nothing. */
export const HOLD_RELEASE_MIN_MS = 180;

/** A value in 0 ≤ v < 360. */
export function wrapDegrees(v: number): number {
  return ((v % 360) + 360) % 360;
}

export function sectionMiddle(index: number): number {
  return wrapDegrees(FIRST_SECTION_START + SECTION_SPAN * index + SECTION_SPAN / 2);
}

/** The next value of an angle turning to `target` along the shorter arc. */
export function towardsShorter(current: number, target: number): number {
  return current + wrapDegrees(wrapDegrees(target - current) + 540) - 180;
}

/** The section under an angle. */
export function sectionAtAngle(angle: number): number {
  return Math.min(SECTION_COUNT - 1, Math.floor(wrapDegrees(angle - FIRST_SECTION_START) / SECTION_SPAN));
}

/** The section a pointer at (dx, dy) from the centre is on, or null off the ring. */
export function sectionAtPoint(dx: number, dy: number, holdMode: boolean): number | null {
  const d = Math.hypot(dx, dy);
  const onRing = holdMode ? d > 0.8 * HUB_RADIUS : d >= RING_INNER_RADIUS - 4 && d <= 1.25 * OUTER_RADIUS;
  if (!onRing) return null;
  return sectionAtAngle(pointerAngle(dx, dy));
}

export function pointerAngle(dx: number, dy: number): number {
  return wrapDegrees((Math.atan2(dy, dx) * 180) / Math.PI);
}

/** The dial's top-left corner: at the origin less its radius, kept inside the window; centred without one. */
export function dialCorner(
  origin: { x: number; y: number } | null,
  view: { width: number; height: number },
): { left: number; top: number } {
  const size = OUTER_RADIUS * 2;
  if (!origin) return { left: (view.width - size) / 2, top: (view.height - size) / 2 };
  const clamp = (v: number, span: number) =>
    Math.max(WINDOW_MARGIN, Math.min(span - WINDOW_MARGIN - size, v - OUTER_RADIUS));
  return { left: clamp(origin.x, view.width), top: clamp(origin.y, view.height) };
}

export interface Tilt {
  x: number;
  y: number;
}

/** The lean towards a section's middle, at `strength` of the greatest tilt. */
export function tiltTowards(angle: number, strength: number): Tilt {
  const m = (angle * Math.PI) / 180;
  return { x: -Math.sin(m) * MAX_TILT * strength, y: Math.cos(m) * MAX_TILT * strength };
}

/** The lean after a pointer at (dx, dy) from the centre. */
export function tiltAfterPointer(dx: number, dy: number): Tilt {
  const reach = 1.6 * OUTER_RADIUS;
  const clamp = (v: number) => Math.max(-1, Math.min(1, v / reach));
  return { x: -clamp(dy) * MAX_TILT, y: clamp(dx) * MAX_TILT };
}

export interface PuckSection {
  id: ActionId;
  label: string;
  ring: string;
  icon: string;
  tone: "gold" | "red" | "green";
}

/** The nine sections in clockwise order, worded for the theme, the sound state and restore mode. */
export function puckSections(opts: { dark: boolean; soundOn: boolean; restoreMode: boolean }): PuckSection[] {
  return [
    { id: "search", label: "Search", ring: "SEARCH", icon: "ri-search-line", tone: "gold" },
    { id: "ai", label: "Insights", ring: "INSIGHTS", icon: "ri-bar-chart-2-line", tone: "gold" },
    { id: "read", label: "Read", ring: "READ", icon: "ri-book-open-line", tone: "gold" },
    opts.dark
      ? { id: "theme", label: "Light mode", ring: "LIGHT", icon: "ri-sun-line", tone: "gold" }
      : { id: "theme", label: "Dark mode", ring: "DARK", icon: "ri-moon-line", tone: "gold" },
    opts.soundOn
      ? { id: "sound", label: "Sound Off", ring: "SOUND", icon: "ri-volume-up-line", tone: "gold" }
      : { id: "sound", label: "Sound On", ring: "SOUND", icon: "ri-volume-mute-line", tone: "gold" },
    { id: "download", label: "Download", ring: "EXPORT", icon: "ri-download-2-line", tone: "gold" },
    { id: "print", label: "Print", ring: "PRINT", icon: "ri-printer-line", tone: "gold" },
    opts.restoreMode
      ? { id: "restore", label: "Restore", ring: "RESTORE", icon: "ri-arrow-go-back-line", tone: "green" }
      : { id: "delete", label: "Delete", ring: "DELETE", icon: "ri-delete-bin-line", tone: "red" },
    { id: "typography", label: "Typography", ring: "TYPE", icon: "ri-font-size", tone: "gold" },
  ];
}

/** The sector path of section i, inset from both edges, for the clickable area (in dial coordinates). */
export function sectorPath(index: number): string {
  const start = ((FIRST_SECTION_START + SECTION_SPAN * index + SECTOR_INSET) * Math.PI) / 180;
  const end = ((FIRST_SECTION_START + SECTION_SPAN * (index + 1) - SECTOR_INSET) * Math.PI) / 180;
  const c = OUTER_RADIUS;
  const pt = (r: number, a: number) => `${(c + r * Math.cos(a)).toFixed(2)} ${(c + r * Math.sin(a)).toFixed(2)}`;
  return [
    `M ${pt(RING_OUTER_RADIUS, start)}`,
    `A ${RING_OUTER_RADIUS} ${RING_OUTER_RADIUS} 0 0 1 ${pt(RING_OUTER_RADIUS, end)}`,
    `L ${pt(RING_INNER_RADIUS, end)}`,
    `A ${RING_INNER_RADIUS} ${RING_INNER_RADIUS} 0 0 0 ${pt(RING_INNER_RADIUS, start)}`,
    "Z",
  ].join(" ");
}
