// The note page's save path: every edit marks the snapshot dirty and restarts
// a 350 ms timer; the commit sends one record; closing the page commits what
// is still pending, so the last keystrokes are never lost.

import { useCallback, useEffect, useRef } from "react";
import { isoNow, type Note } from "../../lib/note";
import { effectiveTitle } from "../../lib/noteTitle";
import type { UnsavedEdit } from "./unsavedEdits";

export const AUTOSAVE_MS = 350;

export interface Snapshot {
  title: string;
  content: string;
  thumbnailUrl: string | null;
}

export type SaveNote<N> = (note: N & { editedFrom: string }) => void | Promise<unknown>;

/**
 * `recovered`: an edit an earlier page could not save before it went away;
 * the page opens with it and saves it at once.
 */
export function useAutosave<N extends Note>(note: N, onSave: SaveNote<N>, recovered: UnsavedEdit | null = null) {
  const snapshot = useRef<Snapshot>(
    recovered
      ? { title: recovered.title, content: recovered.content, thumbnailUrl: recovered.thumbnailUrl }
      : { title: note.title, content: note.content, thumbnailUrl: note.thumbnailUrl ?? null },
  );
  // The text the pending edit was typed over: what the page opened with, last saved or took from outside.
  const editedFrom = useRef(recovered ? recovered.editedFrom : note.content);
  const dirty = useRef(!!recovered);
  const lastEdit = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const saving = useRef(new Set<Promise<unknown>>());
  // The last edit handed to the save path, until that save has finished.
  const unconfirmed = useRef<UnsavedEdit | null>(null);
  const latest = useRef({ note, onSave });
  latest.current = { note, onSave };

  const commit = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (!dirty.current) return;
    dirty.current = false;
    const snap = snapshot.current;
    const { note: current, onSave: save } = latest.current;
    const sent: UnsavedEdit = { ...snap, editedFrom: editedFrom.current };
    unconfirmed.current = sent;
    const saved = save({
      ...current,
      title: effectiveTitle(snap.title, snap.content),
      content: snap.content,
      thumbnailUrl: snap.thumbnailUrl,
      updatedAt: isoNow(),
      editedFrom: editedFrom.current,
    });
    editedFrom.current = snap.content;
    const settled = Promise.resolve(saved).then(
      () => undefined,
      () => undefined,
    );
    saving.current.add(settled);
    void settled.then(() => {
      saving.current.delete(settled);
      if (unconfirmed.current === sent) unconfirmed.current = null;
    });
  }, []);

  /** Commits what is pending and settles once every save this page started has finished. */
  const flush = useCallback(async () => {
    commit();
    await Promise.all([...saving.current]);
  }, [commit]);

  /** The newest edit not known to be saved: still waiting for its pause, or on its way. */
  const pending = useCallback((): UnsavedEdit | null => {
    return dirty.current ? { ...snapshot.current, editedFrom: editedFrom.current } : unconfirmed.current;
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

  // A recovered edit is saved as soon as the page is up; closing the page
  // (back, or another note's page replacing it) saves what is pending.
  useEffect(() => {
    if (dirty.current) commit();
    return commit;
  }, [commit]);

  return { snapshot, lastEdit, edit, commit, flush, pending, replace };
}
