// The browser page's half of desktop sign-in: fetch a ticket for the signed-in
// user and hand it to the app through a "tindral://auth" link.
import { DEEP_LINK_SCHEME } from "./ticketListener";

export const DESKTOP_TICKET_PATH = "/api/keys?action=desktop-signin-token";
/** How long the hidden frame that opens the link stays in the page. */
export const HANDOFF_FRAME_MS = 2000;

export function deepLinkForTicket(ticket: string): string {
  return `${DEEP_LINK_SCHEME}://auth?ticket=${encodeURIComponent(ticket)}`;
}

export async function requestDesktopTicket(
  getToken: () => Promise<string | null>,
  fetchFn: typeof fetch = (...args) => fetch(...args),
): Promise<string> {
  const token = await getToken();
  if (!token) throw new Error("not signed in");
  const response = await fetchFn(DESKTOP_TICKET_PATH, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`ticket request failed (${response.status})`);
  const ticket = ((await response.json()) as { ticket?: unknown } | null)?.ticket;
  if (typeof ticket !== "string" || ticket === "") throw new Error("no ticket in the answer");
  return ticket;
}

/** Opens the link twice over: through a short-lived hidden frame, and by navigating to it. */
export function openDeepLink(link: string, doc: Document = document): void {
  const frame = doc.createElement("iframe");
  frame.style.display = "none";
  frame.src = link;
  doc.body.appendChild(frame);
  setTimeout(() => frame.remove(), HANDOFF_FRAME_MS);
  doc.defaultView?.location.assign(link);
}
