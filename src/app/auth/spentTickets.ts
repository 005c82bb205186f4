// Tickets this window already got an answer for. The host keeps the links the
// app was opened with until the next open request, so without this record a
// sign-in screen shown later (after signing out, or after a reload) would offer
// the spent ticket again and greet the user with a failure. Spent tickets are
// worthless, so keeping them in the window's session storage is harmless; that
// storage ends with the app, as does the host's record of links.
import { sessionStore } from "../lib/webStorage";

const STORAGE_KEY = "tdl-desktop-auth-spent-v1";
const KEEP = 20;

const fallback: string[] = [];

function read(): string[] {
  try {
    const raw = sessionStore()?.getItem(STORAGE_KEY);
    const list: unknown = raw ? JSON.parse(raw) : fallback;
    return Array.isArray(list) ? list.filter((t): t is string => typeof t === "string") : [];
  } catch {
    return fallback;
  }
}

export function isTicketSpent(ticket: string): boolean {
  return read().includes(ticket);
}

export function markTicketSpent(ticket: string): void {
  const list = [...read().filter((t) => t !== ticket), ticket].slice(-KEEP);
  fallback.splice(0, fallback.length, ...list);
  try {
    sessionStore()?.setItem(STORAGE_KEY, JSON.stringify(list));
  } catch {
    // the in-memory copy still covers this page load
  }
}
