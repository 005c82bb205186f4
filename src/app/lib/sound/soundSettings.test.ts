// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import {
  LEGACY_SOUND_MUTED_KEY,
  SOUND_SETTINGS_KEY,
  getSoundSettings,
  isSoundMuted,
  toggleSoundMute,
  updateSoundSettings,
} from "./soundSettings";

const ALL_ON = { tick: true, type: true, click: true, clink: true, puck: true };
const ALL_OFF = { tick: false, type: false, click: false, clink: false, puck: false };

describe("sound settings", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["nothing stored", {}, ALL_ON],
    ["only the old mute switch, on", { [LEGACY_SOUND_MUTED_KEY]: "1" }, ALL_OFF],
    ["only the old mute switch, off", { [LEGACY_SOUND_MUTED_KEY]: "0" }, ALL_ON],
    ["typing off only", { [SOUND_SETTINGS_KEY]: '{"type":false}' }, { ...ALL_ON, type: false }],
    [
      "flags win over the old switch",
      { [SOUND_SETTINGS_KEY]: '{"puck":false}', [LEGACY_SOUND_MUTED_KEY]: "1" },
      { ...ALL_ON, puck: false },
    ],
    ["unreadable flags", { [SOUND_SETTINGS_KEY]: "{not json" }, ALL_ON],
    ["wrong kinds ignored", { [SOUND_SETTINGS_KEY]: '{"tick":"no","click":0,"clink":false}' }, { ...ALL_ON, clink: false }],
  ])("reads %s", (_name, stored, expected) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v as string);
    expect(getSoundSettings()).toEqual(expected);
  });

  it("stores the whole set on every change", () => {
    expect(updateSoundSettings({ tick: false })).toEqual({ ...ALL_ON, tick: false });
    expect(JSON.parse(localStorage.getItem(SOUND_SETTINGS_KEY)!)).toEqual({ ...ALL_ON, tick: false });
    updateSoundSettings({ click: false });
    expect(getSoundSettings()).toEqual({ ...ALL_ON, tick: false, click: false });
  });

  it("mutes everything while any clip is on, and turns all on when all are off", () => {
    updateSoundSettings({ type: false, tick: false });
    expect(isSoundMuted()).toBe(false);
    expect(toggleSoundMute()).toBe(true);
    expect(getSoundSettings()).toEqual(ALL_OFF);
    expect(isSoundMuted()).toBe(true);
    expect(toggleSoundMute()).toBe(false);
    expect(getSoundSettings()).toEqual(ALL_ON);
  });
});
