// How close a dragged card is to the Trash button.

export const NEAR_BIN_PX = 150;

export interface RectLike {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Distance from the point to the rectangle's nearest edge; 0 inside it (edges included). */
export function distanceToRect(x: number, y: number, r: RectLike): number {
  const dx = x < r.left ? r.left - x : x > r.right ? x - r.right : 0;
  const dy = y < r.top ? r.top - y : y > r.bottom ? y - r.bottom : 0;
  return Math.hypot(dx, dy);
}

export function isOverRect(x: number, y: number, r: RectLike): boolean {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

export function isNearBin(x: number, y: number, r: RectLike | null): boolean {
  return !!r && distanceToRect(x, y, r) < NEAR_BIN_PX;
}
