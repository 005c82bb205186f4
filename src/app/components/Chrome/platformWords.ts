// The words for things that differ between platforms: the command key, the
// file manager and the machine itself, so a Linux desktop is never told about
// Finder or a Mac.

import { isMacUserAgent } from "../../lib/quickCapture";

export interface PlatformWords {
  mac: boolean;
  /** Where the user double-clicks files. */
  fileManager: string;
  /** The machine, as the object of a sentence. */
  thisComputer: string;
}

export function platformWords(userAgent: string): PlatformWords {
  if (isMacUserAgent(userAgent)) return { mac: true, fileManager: "Finder", thisComputer: "your Mac" };
  if (userAgent.includes("Windows")) return { mac: false, fileManager: "File Explorer", thisComputer: "this computer" };
  return { mac: false, fileManager: "your file manager", thisComputer: "this computer" };
}

/** The words of the platform this page runs on. */
export const currentPlatformWords = (): PlatformWords =>
  platformWords(typeof navigator === "undefined" ? "" : navigator.userAgent);
