export interface RecordedCall {
  url: string;
  method: string;
  headers: Headers;
  body: string | null;
}

export type Answer = { status: number; type?: string; body?: string } | Error;

/** A fetch that records every call and answers from `answer` (an Error rejects like a network failure). */
export function fakeFetch(answer: (call: RecordedCall) => Answer) {
  const calls: RecordedCall[] = [];
  const impl = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const call: RecordedCall = {
      url: String(input),
      method: init.method ?? "GET",
      headers: new Headers(init.headers),
      body: typeof init.body === "string" ? init.body : null,
    };
    calls.push(call);
    const a = answer(call);
    if (a instanceof Error) throw a;
    const headers = a.type ? { "Content-Type": a.type } : undefined;
    return new Response(a.status === 204 ? null : (a.body ?? ""), { status: a.status, headers });
  }) as typeof fetch;
  return { impl, calls };
}

export const json = (status: number, value: unknown): Answer => ({
  status,
  type: "application/json; charset=utf-8",
  body: JSON.stringify(value),
});

export const html = (status: number): Answer => ({ status, type: "text/html", body: "<html>portal</html>" });
