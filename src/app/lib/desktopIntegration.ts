// The main window's side of the desktop: markdown files opened with the app
// become notes and open at once, and the application menu's two commands are
// carried out. The logic takes its collaborators as arguments; the hook at the
// bottom wires in the real ones.

import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { hostDeepLink, listenHostEvent } from "../../desktop/shell";
import { IS_DESKTOP } from "../../config";
import { useStore } from "../store";
import { checkForDesktopUpdate, describeUpdateCheck } from "./desktopIntegrationUpdate";
import { localFiles, pathFromFileUrl } from "./localFiles";
import { importOpenedMarkdownFile } from "./openedFiles";
import { noteSlug } from "./slugs";
import { emitVaultNotesChanged } from "./vaultEvents";
import { vaultToUiNote } from "./vaultRecords";
import type { VaultNote } from "./vaultRecords";
import { getVaultUserId } from "./vaultUser";
import type { ApiNote } from "./note";

export const MENU_CHECK_FOR_UPDATES = "tindral://menu-check-for-updates";
export const MENU_OPEN_NOTES_FOLDER = "tindral://menu-open-notes-folder";

const OPENABLE = /\.(md|markdown|txt)$/i;

/** The file path of an opened URL the app takes in, or null (other schemes, other types). */
export function openablePath(url: string): string | null {
  const path = pathFromFileUrl(url);
  return path && OPENABLE.test(path) ? path : null;
}

export interface OpenedFilesDeps {
  current(): Promise<string[] | null>;
  subscribe(onUrls: (urls: string[]) => void): () => void;
  scope(): string;
  importFile(scope: string, path: string): Promise<VaultNote | null>;
  /** Puts the note into the store: replaces it when its id is there, adds it otherwise. */
  showNote(note: ApiNote): void;
  announce(): Promise<void>;
  navigate(to: string): void;
}

/**
 * Handles the URLs of the launch, then each later delivery, one file after
 * the other. Answers the stop function; after it, imports still running no
 * longer touch the store or navigate.
 */
export function startOpenedFiles(deps: OpenedFilesDeps): () => void {
  let active = true;
  let queue: Promise<void> = Promise.resolve();

  const handle = (urls: readonly string[]) => {
    queue = queue.then(async () => {
      for (const url of urls) {
        const path = openablePath(url);
        if (!path || !active) continue;
        const record = await deps.importFile(deps.scope(), path).catch(() => null);
        if (!record || !active) continue;
        const note = vaultToUiNote(record);
        deps.showNote(note);
        await deps.announce();
        if (active) deps.navigate(`/note/${noteSlug(note)}`);
      }
    });
  };

  let unsubscribe: () => void = () => {};
  void deps
    .current()
    .catch(() => null)
    .then((urls) => {
      if (active && urls) handle(urls);
    });
  try {
    unsubscribe = deps.subscribe(handle);
  } catch (err) {
    console.error("open-with listener failed", err);
  }
  return () => {
    active = false;
    unsubscribe();
  };
}

/** The message of a thrown value. */
function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** "Check for Updates…" from the menu: a loading notice replaced by the result. */
export async function runMenuUpdateCheck(): Promise<void> {
  const id = toast.loading("Checking for updates…");
  try {
    const notice = describeUpdateCheck(await checkForDesktopUpdate());
    if (!notice) {
      toast.dismiss(id);
    } else if (notice.kind === "success") {
      toast.success(notice.title, { id });
    } else if (notice.kind === "error") {
      toast.error(notice.title, { id });
    } else {
      const install = notice.install;
      toast(notice.title, {
        id,
        description: notice.description,
        duration: 15000,
        action: {
          label: "Install",
          onClick: () => {
            install().catch((err) => toast.error(`Update failed: ${messageOf(err)}`));
          },
        },
      });
    }
  } catch (err) {
    toast.error(`Update check failed: ${messageOf(err)}`, { id });
  }
}

/** "Open Notes Folder" from the menu. */
export async function runMenuOpenNotesFolder(reveal: () => Promise<void>): Promise<void> {
  try {
    await reveal();
  } catch (err) {
    toast.error(`Couldn't open notes folder: ${messageOf(err)}`);
  }
}

/** Subscribes the two menu events; answers the stop function. */
export function startMenuEvents(handlers: { checkForUpdates(): void; openNotesFolder(): void }): () => void {
  try {
    const stops = [
      listenHostEvent(MENU_CHECK_FOR_UPDATES, () => handlers.checkForUpdates()),
      listenHostEvent(MENU_OPEN_NOTES_FOLDER, () => handlers.openNotesFolder()),
    ];
    return () => stops.forEach((stop) => stop());
  } catch (err) {
    console.error("menu event listeners failed", err);
    return () => {};
  }
}

/**
 * Opened files and menu commands for as long as the workspace is mounted.
 * Mount it once in the workspace with the router's navigate function.
 */
export function useDesktopIntegration(navigate: (to: string) => void): void {
  // The router hands out a new navigate function on every address change; the subscriptions
  // stay, or the launch's files would be opened again each time the user leaves a note.
  const latestNavigate = useRef(navigate);
  latestNavigate.current = navigate;
  useEffect(() => {
    if (!IS_DESKTOP) return;
    const stopFiles = startOpenedFiles({
      current: hostDeepLink.getCurrent,
      subscribe: hostDeepLink.onOpenUrl,
      scope: getVaultUserId,
      importFile: (scope, path) => importOpenedMarkdownFile(scope, path),
      showNote: (note) => {
        const store = useStore.getState();
        if (store.notes.some((n) => n.id === note.id)) store.updateNote(note);
        else store.addNote(note);
      },
      announce: emitVaultNotesChanged,
      navigate: (to) => latestNavigate.current(to),
    });
    const stopMenu = startMenuEvents({
      checkForUpdates: () => void runMenuUpdateCheck(),
      openNotesFolder: () => void runMenuOpenNotesFolder(() => localFiles.revealNotesFolder()),
    });
    return () => {
      stopFiles();
      stopMenu();
    };
  }, []);
}
