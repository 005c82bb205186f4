// What a note card shows of a note: the text preview, a leading checklist,
// the pictures and the date label.

import { format } from "date-fns";
import { markdownInlineText, markdownPlainText } from "./markdownText";
import type { Note } from "./note";

const PREVIEW_MAX = 180;
const MAX_CARD_IMAGES = 2;

const MD_IMAGE = /!\[[^\]]*\]\([^)]*\)/g;

/** Markdown read for the preview grows by this factor until it says enough. */
const PREVIEW_READ_START = 2048;
const PREVIEW_READ_GROWTH = 4;

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/**
 * The card's text: what the body says (escapes and character references read
 * as the characters they stand for, markup and pictures gone), white space
 * collapsed, the first 180 characters. Only as much of the body is read as
 * the preview needs.
 */
export function makePreview(content: string): string {
  // Pictures go first: a cut through a long inline picture must not leave its address as text.
  const source = (content ?? "").replace(MD_IMAGE, "");
  for (let size = PREVIEW_READ_START; ; size *= PREVIEW_READ_GROWTH) {
    const lineEnd = size >= source.length ? -1 : source.indexOf("\n", size);
    const read = lineEnd < 0 ? source : source.slice(0, lineEnd);
    const text = collapse(markdownPlainText(read));
    if (text.length >= PREVIEW_MAX || read.length === source.length) return text.slice(0, PREVIEW_MAX);
  }
}

export interface ChecklistItem {
  text: string;
  checked: boolean;
}

/** The text of one checklist item ("#" and ">" stay). */
function itemText(markdown: string): string {
  return collapse(markdownInlineText(markdown.replace(MD_IMAGE, "")));
}

const TASK_MARKER = /[-*]\s+\[([ xX])\]\s+/g;
const TASK_LIST_START = /^\s*<ul[^>]*data-type=["']taskList["'][^>]*>/i;
const TASK_ITEM = /<li[^>]*data-checked=["'](true|false)["'][^>]*>([\s\S]*?)<\/li>/gi;

/** The items of a body that opens with a task list; null when it does not. */
export function leadingChecklist(content: string): ChecklistItem[] | null {
  if (!content) return null;
  const text = content
    .replace(/\r/g, "")
    .replace(/\\([-*[\]])/g, "$1")
    .trim();
  if (!text) return null;

  const markers = [...text.matchAll(TASK_MARKER)];
  if (markers.length > 0 && !text.slice(0, markers[0].index).trim()) {
    return markers.map((marker, k) => {
      const start = (marker.index ?? 0) + marker[0].length;
      const end = k + 1 < markers.length ? markers[k + 1].index : text.length;
      return { text: itemText(text.slice(start, end)), checked: marker[1] !== " " };
    });
  }

  const open = TASK_LIST_START.exec(text);
  if (open) {
    const rest = text.slice(open[0].length);
    const close = rest.search(/<\/ul>/i);
    const list = close >= 0 ? rest.slice(0, close) : rest;
    const items = [...list.matchAll(TASK_ITEM)].map((m) => ({ text: itemText(m[2]), checked: m[1] === "true" }));
    if (items.length > 0) return items;
  }
  return null;
}

const MD_IMAGE_TARGET = /!\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+["'][^)]*["'])?\s*\)/g;
const HTML_IMG_SRC = /<img\b[^>]*?\bsrc\s*=\s*["']([^"']+)["']/gi;

/** The thumbnail, then markdown images, then HTML images; each once, the first two. */
export function cardImages(note: Pick<Note, "content" | "thumbnailUrl">): string[] {
  const content = note.content ?? "";
  const all = [
    ...(note.thumbnailUrl ? [note.thumbnailUrl] : []),
    ...[...content.matchAll(MD_IMAGE_TARGET)].map((m) => m[1]),
    ...[...content.matchAll(HTML_IMG_SRC)].map((m) => m[1]),
  ];
  return [...new Set(all)].slice(0, MAX_CARD_IMAGES);
}

/** "Today", "Yesterday" or "d MMM" of the creation date, in local time. */
export function cardDateLabel(createdAt: string, now: Date = new Date()): string {
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return "";
  if (sameDay(date, now)) return "Today";
  const yesterday = new Date(now);
  yesterday.setDate(now.getDate() - 1);
  if (sameDay(date, yesterday)) return "Yesterday";
  return format(date, "d MMM");
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "dd MMM yyyy" for the trash fan. */
export function fanDateLabel(stamp: string): string {
  const date = new Date(stamp);
  return Number.isNaN(date.getTime()) ? "" : format(date, "dd MMM yyyy");
}

export function isPublishedNote(note: Pick<Note, "isPublished" | "publishedSlug">): boolean {
  return note.isPublished === true || !!note.publishedSlug;
}
