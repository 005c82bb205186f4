/** The part of the layout, in whole pixels, that the on-screen keyboard or browser bars cover. */
export function keyboardInset(
  windowHeight: number,
  viewport: { height: number; offsetTop: number } | null | undefined,
): number {
  if (!viewport) return 0;
  return Math.max(0, Math.round(windowHeight - viewport.height - viewport.offsetTop));
}
