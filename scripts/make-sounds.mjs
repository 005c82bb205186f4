#!/usr/bin/env node
// Synthesises the interface's five short sounds into public/sounds/ as
// 16-bit mono WAV files. The output is deterministic, so running it again
// gives byte-identical files.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const RATE = 22050;
const out = join(import.meta.dirname, "..", "public", "sounds");

let seed = 0x2545f491;
function noise() {
  seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
  return seed / 0x80000000 - 1;
}

function render(seconds, sample) {
  const n = Math.round(seconds * RATE);
  const data = new Float32Array(n);
  for (let i = 0; i < n; i++) data[i] = sample(i / RATE, i);
  return data;
}

/** One-pole low-pass over a signal, for softening noise bursts. */
function lowPass(data, amount) {
  let y = 0;
  return data.map((x) => (y += amount * (x - y)));
}

const decay = (t, rate) => Math.exp(-t * rate);
const tone = (t, hz) => Math.sin(2 * Math.PI * hz * t);

const clips = {
  // A dry wooden tick: a few milliseconds of filtered noise over a short high partial.
  tick: render(0.03, (t) => decay(t, 260) * (0.6 * noise() + 0.5 * tone(t, 3100))),
  // A soft typewriter key: a muffled thump with a little felt noise.
  type: lowPass(
    render(0.05, (t) => decay(t, 120) * (0.55 * tone(t, 180 - 900 * t) + 0.5 * noise())),
    0.35,
  ),
  // A crisp switch click: two very short noise bursts 6 ms apart.
  click: render(0.035, (t) => (decay(t, 700) + 0.6 * decay(Math.max(0, t - 0.006), 900) * (t > 0.006)) * noise()),
  // A small glass clink: inharmonic bell partials ringing out.
  clink: render(0.3, (t) =>
    decay(t, 14) * (0.5 * tone(t, 2093) + 0.3 * tone(t, 2093 * 2.76) * decay(t, 10) + 0.2 * tone(t, 2093 * 5.4) * decay(t, 25)),
  ),
  // A sparkle: a quick upward run of three bell notes with a shimmer.
  puck: render(0.36, (t) => {
    let s = 0;
    [1318.5, 1760, 2637].forEach((hz, i) => {
      const start = i * 0.045;
      if (t >= start) s += 0.34 * decay(t - start, 11) * (tone(t - start, hz) + 0.3 * tone(t - start, hz * 2.01));
    });
    return s * (1 + 0.15 * tone(t, 23));
  }),
};

function wav(data) {
  const peak = data.reduce((m, x) => Math.max(m, Math.abs(x)), 0) || 1;
  const fadeSamples = Math.round(0.004 * RATE);
  const bytes = Buffer.alloc(44 + data.length * 2);
  bytes.write("RIFF", 0);
  bytes.writeUInt32LE(36 + data.length * 2, 4);
  bytes.write("WAVEfmt ", 8);
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20);
  bytes.writeUInt16LE(1, 22);
  bytes.writeUInt32LE(RATE, 24);
  bytes.writeUInt32LE(RATE * 2, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write("data", 36);
  bytes.writeUInt32LE(data.length * 2, 40);
  data.forEach((x, i) => {
    // Normalised, with a short fade at the end so no clip stops on a click.
    const fade = Math.min(1, (data.length - 1 - i) / fadeSamples);
    const v = Math.max(-1, Math.min(1, (x / peak) * 0.9 * fade));
    bytes.writeInt16LE(Math.round(v * 32767), 44 + i * 2);
  });
  return bytes;
}

for (const [name, data] of Object.entries(clips)) {
  const file = join(out, `${name}.wav`);
  writeFileSync(file, wav(data));
  console.log(`${file}: ${((data.length / RATE) * 1000).toFixed(0)} ms`);
}
