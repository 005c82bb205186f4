// The note page's overlays and the order in which Escape closes them.

export type EditorOverlay = "print" | "publish" | "insights" | "search" | "export" | "typography" | "puck";

/** Escape closes the first open overlay of this list. */
export const ESCAPE_ORDER: readonly EditorOverlay[] = [
  "print",
  "publish",
  "insights",
  "search",
  "export",
  "typography",
  "puck",
];

export type OverlayState = Record<EditorOverlay, boolean>;

export const ALL_CLOSED: OverlayState = {
  print: false,
  publish: false,
  insights: false,
  search: false,
  export: false,
  typography: false,
  puck: false,
};

/** The overlay Escape closes, or null when none is open (Escape then leaves the page). */
export function overlayToClose(open: OverlayState): EditorOverlay | null {
  return ESCAPE_ORDER.find((o) => open[o]) ?? null;
}

/**
 * The overlays this page can show. Opening any other one is refused, so no
 * key or click leaves an overlay open that nothing on screen shows (and that
 * would swallow the next Escape).
 */
export const SHOWN_OVERLAYS: ReadonlySet<EditorOverlay> = new Set<EditorOverlay>(["puck"]);

/** The state after asking to open or close `which`; the same state when it cannot be shown. */
export function withOverlay(
  state: OverlayState,
  which: EditorOverlay,
  open: boolean,
  shown: ReadonlySet<EditorOverlay> = SHOWN_OVERLAYS,
): OverlayState {
  if (state[which] === open || (open && !shown.has(which))) return state;
  return { ...state, [which]: open };
}
