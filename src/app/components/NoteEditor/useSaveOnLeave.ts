// The note page's pending save when the page itself goes away: a hidden page
// saves at once; an unloaded page (reload, closed tab) also keeps the edit in
// local storage, since the save has no time left to finish; the desktop host
// waits for the save before it quits or closes the window.

import { useEffect, useRef } from "react";
import { onHostLeave } from "../../../desktop/shell";
import { notesMirror } from "../../lib/notesMirror";
import { keepUnsavedEdit, type UnsavedEdit } from "./unsavedEdits";

export interface LeavingSave {
  commit(): void;
  flush(): Promise<void>;
  pending(): UnsavedEdit | null;
}

/** The saves, then the note files they wrote (queued by each save once its vault write is done). */
async function finishSaving(saves: Promise<void>): Promise<void> {
  await saves;
  await notesMirror.whenIdle();
}

export function useSaveOnLeave(noteId: string, save: LeavingSave): void {
  const latest = useRef(save);
  latest.current = save;

  useEffect(() => {
    const onPageHide = () => {
      const pending = latest.current.pending();
      if (pending) keepUnsavedEdit(noteId, pending);
      latest.current.commit();
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") latest.current.commit();
    };
    window.addEventListener("pagehide", onPageHide);
    document.addEventListener("visibilitychange", onVisibility);
    const offHost = onHostLeave(() => finishSaving(latest.current.flush()));
    return () => {
      window.removeEventListener("pagehide", onPageHide);
      document.removeEventListener("visibilitychange", onVisibility);
      offHost();
      // The page closed with a save still running: a quit right now waits for it too.
      const finishing = finishSaving(latest.current.flush());
      const offFinishing = onHostLeave(() => finishing);
      void finishing.then(offFinishing);
    };
  }, [noteId]);
}
