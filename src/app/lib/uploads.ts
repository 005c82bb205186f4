// Uploads of images and audio to the backend's public object store, and
// copies of images from other sites into it.

import { BLOB_PUBLIC_HOST } from "../../config";
import type { TokenSource } from "./notesApi";

export const ALLOWED_IMAGE_TYPES = ["image/png", "image/jpeg", "image/svg+xml", "image/gif", "image/webp"];
export const IMAGE_ACCEPT = ALLOWED_IMAGE_TYPES.join(",");
export const ALLOWED_AUDIO_TYPES = [
  "audio/mpeg",
  "audio/mp4",
  "audio/wav",
  "audio/x-wav",
  "audio/ogg",
  "audio/webm",
  "audio/aac",
  "audio/flac",
];
export const AUDIO_ACCEPT = ALLOWED_AUDIO_TYPES.join(",") + ",.mp3,.m4a,.wav,.ogg,.aac,.flac";

const UPLOAD_PATH = "/api/blob/upload";

interface UploadAnswer {
  original?: string;
  url?: string;
}

async function bearer(getToken: TokenSource, refusal: string): Promise<string> {
  const token = await getToken();
  if (!token) throw new Error(refusal);
  return token;
}

/** The public address from a successful answer; a failure carries the answer's text. */
async function readAddress(res: Response, fallbackMessage: string): Promise<string> {
  if (!res.ok) throw new Error((await res.text().catch(() => "")) || fallbackMessage);
  const answer = (await res.json()) as UploadAnswer;
  const address = answer.original || answer.url;
  if (!address) throw new Error(fallbackMessage);
  return address;
}

async function uploadFile(file: File, token: string, fallbackMessage: string): Promise<string> {
  const query = `filename=${encodeURIComponent(file.name)}&mimetype=${encodeURIComponent(file.type)}`;
  const res = await fetch(`${UPLOAD_PATH}?${query}`, {
    method: "POST",
    headers: { "Content-Type": "application/octet-stream", Authorization: `Bearer ${token}` },
    body: file,
  });
  return readAddress(res, fallbackMessage);
}

export async function uploadImage(
  file: File,
  getToken: TokenSource,
  onProgress?: (percent: number) => void,
): Promise<string> {
  if (!ALLOWED_IMAGE_TYPES.includes(file.type)) throw new Error("Only PNG, JPEG, SVG and GIF images are allowed.");
  const token = await bearer(getToken, "Sign in to upload images.");
  const address = await uploadFile(file, token, "Failed to upload image");
  onProgress?.(100);
  return address;
}

export async function uploadAudio(file: File, getToken: TokenSource): Promise<string> {
  if (!ALLOWED_AUDIO_TYPES.includes(file.type)) throw new Error("Only MP3, M4A, WAV, OGG, AAC and FLAC audio is allowed.");
  const token = await bearer(getToken, "Sign in to upload audio.");
  return uploadFile(file, token, "Failed to upload audio");
}

export async function rehostImageUrl(url: string, getToken: TokenSource): Promise<string> {
  const token = await bearer(getToken, "Sign in to rehost images.");
  const res = await fetch(UPLOAD_PATH, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ url }),
  });
  return readAddress(res, "Failed to rehost image");
}

/** Whether an address is an http(s) image outside the object store, worth copying in. */
export function needsRehost(address: string, publicHost: string = BLOB_PUBLIC_HOST): boolean {
  if (!address) return false;
  const scheme = /^https?:\/\//i.exec(address);
  if (!scheme) return false;
  const rest = address.slice(scheme[0].length).toLowerCase();
  const suffix = publicHost.toLowerCase() + "/";
  const at = rest.indexOf(suffix);
  // On the store: the host ends with the suffix (the whole host, or after a ".").
  const onStore = at === 0 || (at > 0 && rest[at - 1] === "." && !rest.slice(0, at).includes("/"));
  return !onStore;
}
