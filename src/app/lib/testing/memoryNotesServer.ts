// An in-memory notes service behind a fetch function, with the real
// service's rules: POST and PATCH upsert, stamps strictly increase per note,
// the list returns trashed rows too, DELETE of a missing row is 404, and a
// write with a `baseUpdatedAt` the row is no longer at (null: the row exists)
// is refused with 409 and the current row.

import type { ApiNote } from "../note";

/** The request header naming the simulated device behind a request, for the history. */
export const SIM_DEVICE_HEADER = "x-sim-device";

export interface MemoryNotesServer {
  fetch: typeof fetch;
  rows(): ApiNote[];
  /** Every request answered so far, by method. */
  requests: Record<string, number>;
  /** Every write and delete of a note, oldest first. */
  history(id: string): string[];
}

function reply(status: number, value?: unknown): Response {
  if (status === 204) return new Response(null, { status });
  return new Response(JSON.stringify(value ?? null), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

export function createMemoryNotesServer(now: () => number = Date.now): MemoryNotesServer {
  const rows = new Map<string, ApiNote & { ms: number }>();
  const requests: Record<string, number> = {};
  const log: { id: string; line: string }[] = [];

  type Body = Partial<ApiNote> & { baseUpdatedAt?: string | null };

  function write(id: string, body: Body, defaultTitle: string, from: string): Response {
    const previous = rows.get(id);
    if (previous && body.baseUpdatedAt !== undefined && body.baseUpdatedAt !== previous.updatedAt) {
      log.push({ id, line: `${new Date(now()).toISOString()} ${from}refused (base ${body.baseUpdatedAt})` });
      return reply(409, { error: "the note changed since baseUpdatedAt", current: strip(previous) });
    }
    const ms = previous ? Math.max(now(), previous.ms + 1) : now();
    const base = previous ?? {
      id,
      title: defaultTitle,
      content: "",
      category: "uncategorized",
      author: "Me",
      createdAt: new Date(ms).toISOString(),
      updatedAt: "",
      trashed: false,
      ms,
    };
    const next = { ...base };
    for (const key of ["title", "content", "category", "author", "trashed", "thumbnailUrl"] as const) {
      if (body[key] !== undefined) Object.assign(next, { [key]: body[key] });
    }
    next.ms = ms;
    next.updatedAt = new Date(ms).toISOString();
    rows.set(id, next);
    const on = body.baseUpdatedAt === undefined ? "unconditional" : `base ${body.baseUpdatedAt}`;
    log.push({ id, line: `${next.updatedAt} ${from}${JSON.stringify(next.content.slice(0, 14))}${next.trashed ? " trashed" : ""} (${on})` });
    return reply(200, strip(next));
  }

  const strip = ({ ms: _ms, ...row }: ApiNote & { ms: number }): ApiNote => ({ ...row });

  const handler = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const method = init.method ?? "GET";
    requests[method] = (requests[method] ?? 0) + 1;
    const path = new URL(String(input), "http://memory").pathname;
    const device = new Headers(init.headers).get(SIM_DEVICE_HEADER);
    const from = device ? `${device}: ` : "";
    const body = typeof init.body === "string" && init.body ? (JSON.parse(init.body) as Body) : {};
    if (path === "/api/notes" && method === "GET") return reply(200, [...rows.values()].map(strip));
    if (path === "/api/notes" && method === "POST") {
      return write(body.id || `note-${now()}-server`, body, "Untitled", from);
    }
    const match = /^\/api\/notes\/([^/]+)$/.exec(path);
    if (!match) return reply(404, { error: "not found" });
    const id = decodeURIComponent(match[1]);
    if (method === "PATCH") return write(id, body, "", from);
    if (method === "DELETE") {
      if (!rows.delete(id)) return reply(404, { error: "note not found" });
      log.push({ id, line: `${new Date(now()).toISOString()} ${from}deleted` });
      return reply(204);
    }
    return reply(405, { error: "method not allowed" });
  };

  return {
    fetch: handler as typeof fetch,
    rows: () => [...rows.values()].map(strip),
    requests,
    history: (id) => log.filter((e) => e.id === id).map((e) => e.line),
  };
}
