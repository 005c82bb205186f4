// The "Sound" page of the account window: one switch per interface sound.

import { useState } from "react";
import "remixicon/fonts/remixicon.css";
import { playClip } from "../../lib/sound/soundEngine";
import { getSoundSettings, updateSoundSettings, type SoundClip } from "../../lib/sound/soundSettings";
import "./SoundSettings.css";

const ROWS: { clip: SoundClip; icon: string; label: string; description: string }[] = [
  { clip: "type", icon: "ri-keyboard-line", label: "Typing", description: "Soft typewriter sounds while editing." },
  { clip: "tick", icon: "ri-compass-3-line", label: "Navigation", description: "Subtle ticks when moving through menus." },
  { clip: "click", icon: "ri-cursor-line", label: "Interactions", description: "Clicks when pressing buttons." },
  { clip: "clink", icon: "ri-checkbox-circle-line", label: "Task done", description: "A bright clink when you check off a task." },
  { clip: "puck", icon: "ri-sparkling-line", label: "Action Puck", description: "A sparkle when the Action Puck opens." },
];

export function SoundSettings() {
  const [flags, setFlags] = useState(getSoundSettings);

  const turn = (clip: SoundClip, on: boolean) => {
    setFlags(updateSoundSettings({ [clip]: on }));
    if (on) playClip(clip);
  };

  return (
    <section className="tdl-sound-settings">
      <h2>Sound Preferences</h2>
      <p className="tdl-sound-sub">Manage audio feedback throughout the application.</p>
      <ul className="tdl-sound-rows">
        {ROWS.map(({ clip, icon, label, description }) => (
          <li key={clip} className="tdl-sound-row">
            <i className={icon} aria-hidden="true" />
            <div className="tdl-sound-text">
              <div className="tdl-sound-label" id={`tdl-sound-${clip}`}>
                {label}
              </div>
              <div className="tdl-sound-description">{description}</div>
            </div>
            <button
              type="button"
              role="switch"
              aria-checked={flags[clip]}
              aria-labelledby={`tdl-sound-${clip}`}
              className={`tdl-sound-switch${flags[clip] ? " is-on" : ""}`}
              onClick={() => turn(clip, !flags[clip])}
            >
              <span className="tdl-sound-knob" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
