// Picks sign-in tickets out of the "tindral://auth?ticket=…" links the
// desktop host passes on, one ticket per listener.
import { hostDeepLink } from "../../desktop/shell";

export const DEEP_LINK_SCHEME = "tindral";

export interface DeepLinkSource {
  getCurrent(): Promise<string[] | null>;
  onOpenUrl(callback: (urls: string[]) => void): () => void;
}

/** The ticket a link carries: scheme exactly "tindral" and a "ticket" parameter. */
export function ticketFromUrl(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== `${DEEP_LINK_SCHEME}:`) return null;
  return parsed.searchParams.get("ticket");
}

export function firstTicket(urls: readonly string[]): string | null {
  for (const url of urls) {
    const ticket = ticketFromUrl(url);
    if (ticket !== null) return ticket;
  }
  return null;
}

/**
 * Delivers the first ticket found, first in the links the app was opened with,
 * then in links opened later; answers the function that stops listening.
 */
export function listenForDesktopAuthTicket(
  onTicket: (ticket: string) => void,
  source: DeepLinkSource = hostDeepLink,
): () => void {
  let delivered = false;
  let detached = false;
  let unsubscribe: (() => void) | null = null;

  const offer = (urls: readonly string[] | null) => {
    if (delivered || detached || !urls) return;
    const ticket = firstTicket(urls);
    if (ticket === null) return;
    delivered = true;
    onTicket(ticket);
  };

  void (async () => {
    try {
      offer(await source.getCurrent());
    } catch {
      // No host or no current links: only later links count.
    }
    if (!detached) unsubscribe = source.onOpenUrl(offer);
  })();

  return () => {
    detached = true;
    unsubscribe?.();
  };
}
