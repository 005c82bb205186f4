// The note page's one dispatch for the Action Puck: each action id goes to the
// handler that carries it out. A handler the page does not have yet leaves
// its action listed but unavailable, so no section of the dial is ever dead.

import type { ActionId } from "../ActionPuck/puckGeometry";

export interface PageActionHandlers {
  search?: () => void;
  ai?: () => void;
  read?: () => void;
  theme?: () => void;
  sound?: () => void;
  download?: () => void;
  print?: () => void;
  delete?: () => void;
  restore?: () => void;
  typography?: () => void;
}

const ALL_ACTIONS: readonly ActionId[] = [
  "search",
  "ai",
  "read",
  "theme",
  "sound",
  "download",
  "print",
  "delete",
  "restore",
  "typography",
];

/** The actions the page cannot carry out yet. */
export function unavailableActions(handlers: PageActionHandlers): Set<ActionId> {
  return new Set(ALL_ACTIONS.filter((action) => !handlers[action]));
}

/** Carries out one action; false when the page has no handler for it. */
export function dispatchPageAction(action: ActionId, handlers: PageActionHandlers): boolean {
  const handler = handlers[action];
  if (!handler) return false;
  handler();
  return true;
}

type ShownOverlay = "search" | "insights" | "export" | "print" | "typography";

export interface PageActionSources {
  /** Whether the page shows an overlay; an action opening one it does not show stays unavailable. */
  shows(overlay: ShownOverlay): boolean;
  openOverlay(overlay: ShownOverlay): void;
  toggleOverlay(overlay: ShownOverlay): void;
  toggleTheme(): void;
  toggleSound(): void;
  onDelete(): void;
  /** Given only for a note opened from the trash: the dial then offers Restore in place of Delete. */
  onRestore?: () => void;
  /** The reader, once the page has one. */
  openReader?: () => void;
}

/** What each of the dial's actions does on this page. */
export function pageActionHandlers(src: PageActionSources): PageActionHandlers {
  const opener = (overlay: ShownOverlay) => (src.shows(overlay) ? () => src.openOverlay(overlay) : undefined);
  return {
    search: opener("search"),
    ai: src.shows("insights") ? () => src.toggleOverlay("insights") : undefined,
    read: src.openReader,
    theme: src.toggleTheme,
    sound: src.toggleSound,
    download: opener("export"),
    print: opener("print"),
    delete: src.onRestore ? undefined : src.onDelete,
    restore: src.onRestore,
    typography: opener("typography"),
  };
}
