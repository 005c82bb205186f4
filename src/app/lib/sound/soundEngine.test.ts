// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

/** A stand-in audio context that records what was played and at what gain. */
class FakeContext {
  static made = 0;
  state = "suspended";
  played: { buffer: unknown; gain: number }[] = [];
  destination = {};
  constructor() {
    FakeContext.made++;
    contexts.push(this);
  }
  resume = vi.fn(async () => {
    this.state = "running";
  });
  decodeAudioData = vi.fn(async (bytes: ArrayBuffer) => ({ bytes: bytes.byteLength }));
  createGain() {
    const node = { gain: { value: 1 }, connect: () => this.destination };
    return node;
  }
  createBufferSource() {
    const source = {
      buffer: null as unknown,
      connect: (gain: { gain: { value: number } }) => {
        source.gain = gain;
        return gain;
      },
      gain: null as null | { gain: { value: number } },
      start: () => this.played.push({ buffer: source.buffer, gain: source.gain!.gain.value }),
    };
    return source;
  }
}
let contexts: FakeContext[] = [];

async function freshEngine() {
  vi.resetModules();
  return import("./soundEngine");
}
const flush = () => new Promise((r) => setTimeout(r, 0));

describe("sound engine", () => {
  let fetchMock: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    localStorage.clear();
    contexts = [];
    FakeContext.made = 0;
    vi.stubGlobal("AudioContext", FakeContext);
    fetchMock = vi.fn(async () => new Response(new Uint8Array(8)));
    vi.stubGlobal("fetch", fetchMock);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("skips the first play while the clip loads, then plays each at its own volume", async () => {
    const { playClick, playClink } = await freshEngine();
    playClick();
    playClick();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await flush();
    expect(contexts[0].played).toEqual([]);
    playClick();
    playClick();
    expect(contexts[0].played.map((p) => p.gain)).toEqual([0.35, 0.35]);
    playClink();
    expect(fetchMock).toHaveBeenLastCalledWith("/sounds/clink.wav");
    expect(FakeContext.made).toBe(1);
  });

  it("stays silent for a clip switched off, and retries a failed load", async () => {
    const { playTick, playType } = await freshEngine();
    localStorage.setItem("tdl:sound-settings", JSON.stringify({ type: false }));
    playType();
    expect(fetchMock).not.toHaveBeenCalled();
    fetchMock.mockResolvedValueOnce(new Response("gone", { status: 404 }));
    playTick();
    await flush();
    playTick();
    await flush();
    playTick();
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(contexts[0].played.map((p) => p.gain)).toEqual([0.3]);
  });

  it("primes once on the first gesture: wakes the context and loads all five clips", async () => {
    const { installSoundPriming } = await freshEngine();
    installSoundPriming(window);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    window.dispatchEvent(new PointerEvent("pointerdown"));
    expect(contexts[0].resume).toHaveBeenCalledTimes(1);
    expect(fetchMock.mock.calls.map((c) => c[0]).sort()).toEqual(
      ["/sounds/click.wav", "/sounds/clink.wav", "/sounds/puck.wav", "/sounds/tick.wav", "/sounds/type.wav"],
    );
  });

  it("does nothing where the platform has no audio", async () => {
    vi.stubGlobal("AudioContext", undefined);
    const { playPuck, primeSound } = await freshEngine();
    primeSound();
    playPuck();
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
