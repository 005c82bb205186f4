// The desktop app signs in through the system browser: the browser page hands
// a single-use ticket back through a "tindral://auth" link.
import { API_ORIGIN } from "../../config";
import { hostOpener, hostWindow } from "../../desktop/shell";
import { listenForDesktopAuthTicket } from "./ticketListener";

export const DESKTOP_AUTH_PATH = "/desktop-auth";

/** Listens for a ticket and opens the browser sign-in page; answers the detach function. */
export async function startDesktopSignIn(
  onTicket: (ticket: string) => void,
  openUrl: (url: string) => Promise<unknown> = hostOpener.openUrl,
): Promise<() => void> {
  const detach = listenForDesktopAuthTicket(onTicket);
  try {
    await openUrl(`${API_ORIGIN}${DESKTOP_AUTH_PATH}`);
  } catch (e) {
    detach();
    throw e;
  }
  return detach;
}

/** Brings this window to the front; each step may fail on its own. */
export async function focusDesktopMainWindow(): Promise<void> {
  for (const step of [hostWindow.show, hostWindow.unminimize, hostWindow.setFocus]) {
    try {
      await step();
    } catch {
      // best effort
    }
  }
}
