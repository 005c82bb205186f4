// Stamps of this window's own successful writes. When a pull later shows a
// note at one of these stamps, the change is this device's write echoing
// back, not another device's edit. Kept in memory only: after a restart the
// vault's stored base stamps agree with the server again.

export const MAX_STAMPS_PER_NOTE = 32;
export const MAX_NOTES = 512;

export interface StampRegistry {
  recordPushedStamp(noteId: string | null | undefined, stamp: string | null | undefined): void;
  isOwnStamp(noteId: string | null | undefined, stamp: string | null | undefined): boolean;
}

export function createStampRegistry(maxNotes = MAX_NOTES, maxStamps = MAX_STAMPS_PER_NOTE): StampRegistry {
  // A Map iterates in insertion order, so its first key is the note tracked longest.
  const stamps = new Map<string, string[]>();
  return {
    recordPushedStamp(noteId, stamp) {
      if (!noteId || !stamp) return;
      let list = stamps.get(noteId);
      if (!list) {
        if (stamps.size >= maxNotes) stamps.delete(stamps.keys().next().value as string);
        list = [];
        stamps.set(noteId, list);
      }
      if (list.includes(stamp)) return;
      list.push(stamp);
      if (list.length > maxStamps) list.shift();
    },
    isOwnStamp(noteId, stamp) {
      if (!noteId || !stamp) return false;
      return stamps.get(noteId)?.includes(stamp) ?? false;
    },
  };
}

const windowRegistry = createStampRegistry();

export const recordPushedStamp: StampRegistry["recordPushedStamp"] = windowRegistry.recordPushedStamp;
export const isOwnStamp: StampRegistry["isOwnStamp"] = windowRegistry.isOwnStamp;
