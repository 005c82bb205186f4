// Sends requests for the sign-in front end through the host's cookie-keeping
// proxy, so the session survives in the desktop app.
import { requestAddress } from "./requestAddress";
import { invoke } from "./shell";

type Fetch = typeof fetch;

/** What the host command `clerk_fetch` answers. */
export interface ProxyResponse {
  status: number;
  headers: [string, string][];
  body: string;
}

export interface ProxyRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: string | null;
}

export type ProxyCall = (request: ProxyRequest) => Promise<ProxyResponse>;

const NULL_BODY_STATUSES = new Set([204, 205, 304]);

export async function toProxyRequest(input: RequestInfo | URL, init?: RequestInit): Promise<ProxyRequest> {
  const request = new Request(input, init);
  const headers: [string, string][] = [];
  request.headers.forEach((value, name) => headers.push([name, value]));
  const method = request.method || "GET";
  const hasNoBody = method === "GET" || method === "HEAD";
  return { method, url: request.url, headers, body: hasNoBody ? null : await request.text() };
}

export function fromProxyResponse(answer: ProxyResponse): Response {
  const headers = new Headers();
  for (const [name, value] of answer.headers) {
    try {
      headers.append(name, value);
    } catch {
      // A header the webview will not carry (forbidden or invalid) is dropped.
    }
  }
  const body = NULL_BODY_STATUSES.has(answer.status) ? null : answer.body;
  return new Response(body, { status: answer.status, headers });
}

export function createAuthHostFetch(next: Fetch, authHost: string, proxy: ProxyCall): Fetch {
  return (input, init) => {
    let matches = false;
    try {
      matches = authHost !== "" && requestAddress(input).includes(authHost);
    } catch {
      matches = false;
    }
    if (!matches) return next(input, init);
    return toProxyRequest(input, init).then(proxy).then(fromProxyResponse);
  };
}

export function installClerkAuthProxy(authHost: string): void {
  const proxy: ProxyCall = (request) => invoke<ProxyResponse>("clerk_fetch", { ...request });
  window.fetch = createAuthHostFetch(window.fetch.bind(window), authHost, proxy);
}
