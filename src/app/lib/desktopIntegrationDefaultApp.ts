// Making Tindral the default application for markdown files, and remembering
// that the library's one-time banner was dismissed.

import { invoke } from "../../desktop/shell";
import { storageGet, storageSet } from "./browserStorage";

export const MD_DEFAULT_NUDGE_KEY = "tdl:md-default-nudge-dismissed";

/** Whether Tindral opens markdown files by default; any failure reads as false. */
export async function isDefaultMarkdownHandler(): Promise<boolean> {
  try {
    return (await invoke<boolean>("is_default_markdown_handler")) === true;
  } catch {
    return false;
  }
}

/** Asks to become the default, then answers whether Tindral now is; never rejects. */
export async function setDefaultMarkdownHandler(): Promise<boolean> {
  try {
    await invoke<null>("set_default_markdown_handler");
    return await isDefaultMarkdownHandler();
  } catch {
    return false;
  }
}

export function isDefaultAppNudgeDismissed(): boolean {
  return storageGet(MD_DEFAULT_NUDGE_KEY) === "1";
}

export function dismissDefaultAppNudge(): void {
  storageSet(MD_DEFAULT_NUDGE_KEY, "1");
}
