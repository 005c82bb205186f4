import { afterEach, describe, expect, it, vi } from "vitest";
import { BLOB_PUBLIC_HOST } from "../../config";
import { fakeFetch, json, type Answer } from "./testing/fakeFetch";
import { AUDIO_ACCEPT, IMAGE_ACCEPT, needsRehost, rehostImageUrl, uploadAudio, uploadImage } from "./uploads";

const token = async () => "tok";
const noToken = async () => null;
const file = (name: string, type: string) => new File([new Uint8Array([1, 2, 3])], name, { type });

function serve(answer: Answer) {
  const f = fakeFetch(() => answer);
  vi.stubGlobal("fetch", f.impl);
  return f;
}

afterEach(() => vi.unstubAllGlobals());

describe("uploadImage", () => {
  it("sends the bytes with the name and type URL-encoded, reports 100 and prefers `original`", async () => {
    const f = serve(json(200, { url: "https://s/u.png", original: "https://s/o.png" }));
    const progress = vi.fn();
    expect(await uploadImage(file("my café pic.webp", "image/webp"), token, progress)).toBe("https://s/o.png");
    const c = f.calls[0];
    expect(c.url).toBe("/api/blob/upload?filename=my%20caf%C3%A9%20pic.webp&mimetype=image%2Fwebp");
    expect([c.method, c.headers.get("Content-Type"), c.headers.get("Authorization")]).toEqual([
      "POST",
      "application/octet-stream",
      "Bearer tok",
    ]);
    expect(progress).toHaveBeenCalledWith(100);
  });

  it.each<[string, File, () => Promise<string | null>, Answer, string]>([
    ["a type outside the list", file("a.bmp", "image/bmp"), token, json(200, {}), "Only PNG, JPEG, SVG and GIF images are allowed."],
    ["no token", file("a.png", "image/png"), noToken, json(200, {}), "Sign in to upload images."],
    ["413 with an empty body", file("a.png", "image/png"), token, { status: 413 }, "Failed to upload image"],
    ["500 with a text", file("a.png", "image/png"), token, { status: 500, type: "text/plain", body: "Blob store down" }, "Blob store down"],
    ["an answer without an address", file("a.png", "image/png"), token, json(200, {}), "Failed to upload image"],
  ])("refuses %s", async (_, f, getToken, answer, message) => {
    const fetched = serve(answer);
    await expect(uploadImage(f, getToken)).rejects.toThrow(message);
    if (message.startsWith("Only") || message.startsWith("Sign")) expect(fetched.calls).toHaveLength(0);
  });

  it("offers the accepted types to file pickers", () => {
    expect(IMAGE_ACCEPT).toBe("image/png,image/jpeg,image/svg+xml,image/gif,image/webp");
    expect(AUDIO_ACCEPT.endsWith("audio/flac,.mp3,.m4a,.wav,.ogg,.aac,.flac")).toBe(true);
  });
});

describe("uploadAudio", () => {
  it("uploads an accepted type and answers `url` when there is no `original`", async () => {
    serve(json(200, { url: "https://s/a.mp3" }));
    expect(await uploadAudio(file("a.mp3", "audio/mpeg"), token)).toBe("https://s/a.mp3");
  });

  it.each<[string, File, () => Promise<string | null>, Answer, string]>([
    ["a file without a type", file("a.mp3", ""), token, json(200, {}), "Only MP3, M4A, WAV, OGG, AAC and FLAC audio is allowed."],
    ["no token", file("a.ogg", "audio/ogg"), noToken, json(200, {}), "Sign in to upload audio."],
    ["an empty error answer", file("a.ogg", "audio/ogg"), token, { status: 502 }, "Failed to upload audio"],
  ])("refuses %s", async (_, f, getToken, answer, message) => {
    serve(answer);
    await expect(uploadAudio(f, getToken)).rejects.toThrow(message);
  });
});

describe("rehostImageUrl", () => {
  it("asks the backend to copy the address", async () => {
    const f = serve(json(200, { original: "https://s/copy.png" }));
    expect(await rehostImageUrl("https://elsewhere.example/i.png", token)).toBe("https://s/copy.png");
    expect(f.calls[0]).toMatchObject({ url: "/api/blob/upload", method: "POST", body: '{"url":"https://elsewhere.example/i.png"}' });
    expect(f.calls[0].headers.get("Content-Type")).toBe("application/json");
  });

  it.each<[string, () => Promise<string | null>, Answer, string]>([
    ["no token", noToken, json(200, {}), "Sign in to rehost images."],
    ["a rate limit", token, { status: 429, type: "text/plain", body: "Too many rehosts" }, "Too many rehosts"],
    ["an empty failure", token, { status: 500 }, "Failed to rehost image"],
  ])("fails on %s", async (_, getToken, answer, message) => {
    serve(answer);
    await expect(rehostImageUrl("https://x.example/i.png", getToken)).rejects.toThrow(message);
  });
});

describe("needsRehost", () => {
  it.each([
    ["", false],
    ["data:image/png;base64,AAAA", false],
    ["blob:https://app/123", false],
    ["cid:part1", false],
    ["/relative/img.png", false],
    [`http://${BLOB_PUBLIC_HOST}/a.png`, false],
    [`HTTPS://${BLOB_PUBLIC_HOST.toUpperCase()}/a.png`, false],
    ["https://store.blob.example/a.png", true],
    ["https://images.example.com/a.png", true],
    ["HTTP://images.example.com/a.png", true],
    [`https://evil.example/${BLOB_PUBLIC_HOST}/a.png`, true],
  ])("%s → %s", (address, expected) => {
    expect(needsRehost(address)).toBe(expected);
  });

  it("matches a store host suffix after a dot, case-insensitively, only in the host", () => {
    const host = "public.blob.example.com";
    expect(needsRehost("https://abc123.Public.Blob.Example.com/x.png", host)).toBe(false);
    expect(needsRehost("https://notpublic.blob.example.com/x.png", host)).toBe(true);
    expect(needsRehost("https://public.blob.example.com.evil.io/x.png", host)).toBe(true);
  });
});
