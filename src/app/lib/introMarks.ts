// The seen marks of the two intro cards, per user and screen.

import { storageSet } from "./browserStorage";
import { localStore } from "./webStorage";

export type IntroScreen = "list" | "editor";

const introKey = (user: string, screen: IntroScreen) => `brevora:v1:intro:${user}:${screen}`;

/** A mark that cannot be read counts as seen, so the card never shows without storage. */
export function hasSeenIntro(user: string, screen: IntroScreen): boolean {
  try {
    const storage = localStore();
    if (!storage) return true;
    return storage.getItem(introKey(user, screen)) === "1";
  } catch {
    return true;
  }
}

export function markIntroSeen(user: string, screen: IntroScreen): void {
  storageSet(introKey(user, screen), "1");
}
