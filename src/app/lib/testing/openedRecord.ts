import type { VaultNote } from "../vaultRecords";

/** A vault record as an import of an opened file leaves it: new, empty, not yet pushed. */
export function openedRecord(id: string, title: string): VaultNote {
  return {
    id,
    title,
    content: "",
    category: "uncategorized",
    author: "Me",
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-01T00:00:00.000Z",
    trashed: false,
    baseUpdatedAt: null,
    dirty: true,
    conflictServer: null,
  } as VaultNote;
}
