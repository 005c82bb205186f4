// Sends relative backend calls ("/api/...") from the app origin to the notes
// service's origin.
import { requestAddress } from "./requestAddress";

type Fetch = typeof fetch;

/**
 * The address a backend call should go to, or null when it is not a backend
 * call. `pageOrigin` is the origin the page was loaded from.
 */
export function rewriteApiAddress(address: string, apiOrigin: string, pageOrigin: string): string | null {
  if (address.startsWith("/api/")) return apiOrigin + address;
  const ownApiPrefix = pageOrigin + "/api/";
  if (pageOrigin && address.startsWith(ownApiPrefix)) return apiOrigin + address.slice(pageOrigin.length);
  return null;
}

export function createApiFetch(next: Fetch, apiOrigin: string, pageOrigin: string): Fetch {
  return (input, init) => {
    let forwarded: [RequestInfo | URL, RequestInit | undefined];
    try {
      const target = rewriteApiAddress(requestAddress(input), apiOrigin, pageOrigin);
      if (target === null) forwarded = [input, init];
      else if (typeof input === "string" || input instanceof URL) forwarded = [target, init];
      else forwarded = [new Request(target, input), init];
    } catch {
      forwarded = [input, init];
    }
    return next(...forwarded);
  };
}

/** Installs the wrapper around the page's fetch; does nothing without an API origin. */
export function installDesktopApiProxy(apiOrigin: string): void {
  if (!apiOrigin) return;
  window.fetch = createApiFetch(window.fetch.bind(window), apiOrigin, window.location.origin);
}
