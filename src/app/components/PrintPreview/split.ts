// The split between the editor and the print preview.

export const SPLIT_START = 50;
const SPLIT_MIN = 28;
const SPLIT_MAX = 72;

/** The editor pane's share of the window, kept between 28% and 72%. */
export function clampSplit(percent: number): number {
  return Math.min(SPLIT_MAX, Math.max(SPLIT_MIN, percent));
}
