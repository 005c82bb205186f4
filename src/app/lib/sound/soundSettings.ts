// The five interface sounds' on/off flags, kept on this device.

import { storageGet, storageGetJson, storageSet } from "../browserStorage";

export type SoundClip = "tick" | "type" | "click" | "clink" | "puck";
export type SoundSettings = Record<SoundClip, boolean>;

export const SOUND_CLIPS: readonly SoundClip[] = ["tick", "type", "click", "clink", "puck"];

export const SOUND_SETTINGS_KEY = "tdl:sound-settings";
/** The single mute switch of earlier versions, read only while no flags are stored. */
export const LEGACY_SOUND_MUTED_KEY = "tdl:sound-muted";

const ALL_ON: SoundSettings = { tick: true, type: true, click: true, clink: true, puck: true };

function allSet(on: boolean): SoundSettings {
  return { tick: on, type: on, click: on, clink: on, puck: on };
}

/** Stored flags merged over the defaults; anything but a boolean is ignored. */
function readStored(): SoundSettings {
  const stored = storageGetJson(SOUND_SETTINGS_KEY);
  if (stored && typeof stored === "object" && !Array.isArray(stored)) {
    const merged = { ...ALL_ON };
    for (const clip of SOUND_CLIPS) {
      const flag = (stored as Record<string, unknown>)[clip];
      if (typeof flag === "boolean") merged[clip] = flag;
    }
    return merged;
  }
  return storageGet(LEGACY_SOUND_MUTED_KEY) === "1" ? allSet(false) : { ...ALL_ON };
}

// Read from storage every time, so a change made in another window counts at once.
const settings = readStored;

export function getSoundSettings(): SoundSettings {
  return { ...settings() };
}

/** Merges the given flags into the settings and stores them whole. */
export function updateSoundSettings(changes: Partial<SoundSettings>): SoundSettings {
  const next = { ...settings() };
  for (const clip of SOUND_CLIPS) if (typeof changes[clip] === "boolean") next[clip] = changes[clip];
  storageSet(SOUND_SETTINGS_KEY, JSON.stringify(next));
  return { ...next };
}

/** True when every clip is off. */
export function isSoundMuted(): boolean {
  const s = settings();
  return SOUND_CLIPS.every((clip) => !s[clip]);
}

/** All off when any clip is on, else all on; true when sound is now muted. */
export function toggleSoundMute(): boolean {
  const mute = !isSoundMuted();
  updateSoundSettings(allSet(!mute));
  return mute;
}
