// The note page and its editor are separate chunks, fetched on first use.
export const loadNotePage = () => import("../NoteEditor/NoteEditor");

/** Fetches both chunks ahead of the first opened note. */
export const warmUpNotePage = () => Promise.all([loadNotePage(), import("../Editor/FocusEditor")]);
