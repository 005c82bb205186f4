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

/**
 * A copy of `request` addressed to `target`. The body is read into memory
 * first: a request built on another request's body stream cannot be sent over
 * HTTP/1.1 by every engine.
 */
export async function readdressRequest(request: Request, target: string): Promise<Request> {
  const hasBody = request.method !== "GET" && request.method !== "HEAD";
  return new Request(target, {
    method: request.method,
    headers: request.headers,
    body: hasBody ? await request.clone().arrayBuffer() : undefined,
    credentials: request.credentials,
    cache: request.cache,
    redirect: request.redirect,
    referrerPolicy: request.referrerPolicy,
    integrity: request.integrity,
    keepalive: request.keepalive,
    signal: request.signal,
  });
}

export function createApiFetch(next: Fetch, apiOrigin: string, pageOrigin: string): Fetch {
  return async (input, init) => {
    let forwarded: [RequestInfo | URL, RequestInit | undefined];
    try {
      const target = rewriteApiAddress(requestAddress(input), apiOrigin, pageOrigin);
      if (target === null) forwarded = [input, init];
      else if (typeof input === "string" || input instanceof URL) forwarded = [target, init];
      else forwarded = [await readdressRequest(input, target), init];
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
