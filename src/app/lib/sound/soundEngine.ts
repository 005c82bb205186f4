// Plays the interface's short sounds through one shared audio context. Each
// clip is fetched and decoded once; a play before its clip is ready starts
// the load and stays silent, so nothing ever waits on audio.

import { getSoundSettings, type SoundClip, SOUND_CLIPS } from "./soundSettings";

interface ClipInfo {
  url: string;
  volume: number;
}

export const CLIPS: Record<SoundClip, ClipInfo> = {
  tick: { url: "/sounds/tick.wav", volume: 0.3 },
  type: { url: "/sounds/type.wav", volume: 0.18 },
  click: { url: "/sounds/click.wav", volume: 0.35 },
  clink: { url: "/sounds/clink.wav", volume: 0.4 },
  puck: { url: "/sounds/puck.wav", volume: 0.5 },
};

type AudioContextClass = typeof AudioContext;

let context: AudioContext | null | undefined;
const decoded = new Map<SoundClip, AudioBuffer>();
const loading = new Map<SoundClip, Promise<AudioBuffer | null>>();

/** The shared context, made on first need; null where the platform has no audio. */
function audioContext(): AudioContext | null {
  if (context !== undefined) return context;
  const scope = globalThis as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  const Ctor = scope.AudioContext ?? scope.webkitAudioContext;
  try {
    context = Ctor ? new Ctor() : null;
  } catch {
    context = null;
  }
  return context;
}

function resume(ctx: AudioContext): void {
  if (ctx.state === "suspended") ctx.resume().catch(() => {});
}

/** Loads a clip once; concurrent callers share the load, a failure can be retried later. */
function loadClip(ctx: AudioContext, clip: SoundClip): Promise<AudioBuffer | null> {
  const ready = decoded.get(clip);
  if (ready) return Promise.resolve(ready);
  let load = loading.get(clip);
  if (!load) {
    load = fetch(CLIPS[clip].url)
      .then((res) => {
        if (!res.ok) throw new Error(`${res.status}`);
        return res.arrayBuffer();
      })
      .then((bytes) => ctx.decodeAudioData(bytes))
      .then((buffer) => {
        decoded.set(clip, buffer);
        return buffer;
      })
      .catch(() => null)
      .finally(() => loading.delete(clip));
    loading.set(clip, load);
  }
  return load;
}

function play(clip: SoundClip): void {
  try {
    if (!getSoundSettings()[clip]) return;
    const ctx = audioContext();
    if (!ctx) return;
    resume(ctx);
    const buffer = decoded.get(clip);
    if (!buffer) {
      void loadClip(ctx, clip);
      return;
    }
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    const gain = ctx.createGain();
    gain.gain.value = CLIPS[clip].volume;
    source.connect(gain).connect(ctx.destination);
    source.start();
  } catch {
    // a sound is never worth an error
  }
}

export const playTick = () => play("tick");
export const playType = () => play("type");
export const playClick = () => play("click");
export const playClink = () => play("clink");
export const playPuck = () => play("puck");
export const playClip = play;

let primed = false;

/** Wakes the audio context and starts loading every clip; runs once, on the first user gesture. */
export function primeSound(): void {
  if (primed) return;
  primed = true;
  const ctx = audioContext();
  if (!ctx) return;
  resume(ctx);
  for (const clip of SOUND_CLIPS) void loadClip(ctx, clip);
}

const PRIMING_EVENTS = ["pointerdown", "keydown", "touchstart"] as const;

/** Primes the sound on the first pointer press, key press or touch anywhere in the window. */
export function installSoundPriming(target: Window = window): () => void {
  const onFirst = () => {
    remove();
    primeSound();
  };
  const remove = () => {
    for (const type of PRIMING_EVENTS) target.removeEventListener(type, onFirst, true);
  };
  for (const type of PRIMING_EVENTS) target.addEventListener(type, onFirst, { capture: true, passive: true });
  return remove;
}
