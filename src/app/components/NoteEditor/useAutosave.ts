// The note page's save path: every edit marks the snapshot dirty and restarts
// a 350 ms timer; the commit sends one record; closing the page commits what
// is still pending, so the last keystrokes are never lost.

import { useCallback, useEffect, useRef } from "react";
import { isoNow, type Note } from "../../lib/note";
import { effectiveTitle } from "../../lib/noteTitle";

export const AUTOSAVE_MS = 350;

export interface Snapshot {
  title: string;
  content: string;
  thumbnailUrl: string | null;
}

export function useAutosave<N extends Note>(note: N, onSave: (note: N & { editedFrom: string }) => void) {
  const snapshot = useRef<Snapshot>({ title: note.title, content: note.content, thumbnailUrl: note.thumbnailUrl ?? null });
  // The text the pending edit was typed over: what the page opened with, last saved or took from outside.
  const editedFrom = useRef(note.content);
  const dirty = useRef(false);
  const lastEdit = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ note, onSave });
  latest.current = { note, onSave };

  const commit = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (!dirty.current) return;
    dirty.current = false;
    const snap = snapshot.current;
    const { note: current, onSave: save } = latest.current;
    save({
      ...current,
      title: effectiveTitle(snap.title, snap.content),
      content: snap.content,
      thumbnailUrl: snap.thumbnailUrl,
      updatedAt: isoNow(),
      editedFrom: editedFrom.current,
    });
    editedFrom.current = snap.content;
  }, []);

  const edit = useCallback(
    (change: Partial<Snapshot>) => {
      snapshot.current = { ...snapshot.current, ...change };
      dirty.current = true;
      lastEdit.current = Date.now();
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(commit, AUTOSAVE_MS);
    },
    [commit],
  );

  /** Takes a record from outside (the cloud copy won a conflict) without saving it back. */
  const replace = useCallback((next: Snapshot) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    snapshot.current = next;
    editedFrom.current = next.content;
    dirty.current = false;
  }, []);

  // Closing the page (back, or another note's page replacing it) saves what is pending.
  useEffect(() => commit, [commit]);

  return { snapshot, lastEdit, edit, commit, replace };
}
