// The note page's focus-mode choice, kept on this device.

import { storageGet, storageSet } from "./browserStorage";

const FOCUS_MODE_KEY = "tdl-focus-mode";

/** On only when the stored value is "1"; missing or unreadable means off. */
export function readFocusMode(): boolean {
  return storageGet(FOCUS_MODE_KEY) === "1";
}

export function writeFocusMode(on: boolean): void {
  storageSet(FOCUS_MODE_KEY, on ? "1" : "0");
}
