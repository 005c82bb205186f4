import { describe, expect, it, vi } from "vitest";
import { createApiFetch, rewriteApiAddress } from "./apiProxy";

const API = "http://127.0.0.1:8787";
const PAGE = "tindral-app://app";

describe("rewriteApiAddress", () => {
  it.each([
    ["/api/notes", `${API}/api/notes`],
    ["/api/notes/note-1?x=1", `${API}/api/notes/note-1?x=1`],
    [`${PAGE}/api/keys`, `${API}/api/keys`],
    ["/api", null],
    ["/apinotes", null],
    ["/assets/index.js", null],
    [`${PAGE}/assets/app.css`, null],
    ["https://example.com/api/notes", null],
    ["api/notes", null],
  ])("%s → %s", (address, expected) => {
    expect(rewriteApiAddress(address, API, PAGE)).toBe(expected);
  });
});

describe("createApiFetch", () => {
  function capture() {
    const next = vi.fn(async (..._args: Parameters<typeof fetch>) => new Response("{}"));
    return { next, wrapped: createApiFetch(next as unknown as typeof fetch, API, PAGE) };
  }

  it("rewrites text and URL inputs and keeps the caller's options", async () => {
    const { next, wrapped } = capture();
    const init = { method: "PATCH", body: "x" };
    await wrapped("/api/notes/a", init);
    await wrapped(new URL(`${PAGE}/api/notes`));
    expect(next.mock.calls[0]).toEqual([`${API}/api/notes/a`, init]);
    expect(next.mock.calls[1][0]).toBe(`${API}/api/notes`);
  });

  it("copies method, headers and body of a Request object", async () => {
    // In the page a Request for "/api/..." resolves against the page's own origin.
    const next = vi.fn(async (..._args: Parameters<typeof fetch>) => new Response("{}"));
    const wrapped = createApiFetch(next as unknown as typeof fetch, API, "http://app");
    await wrapped(
      new Request("http://app/api/notes", {
        method: "POST",
        headers: { Authorization: "Bearer t", "Content-Type": "application/json" },
        body: JSON.stringify({ id: "note-1" }),
      }),
    );
    const sent = next.mock.calls[0][0] as Request;
    expect(sent.url).toBe(`${API}/api/notes`);
    expect(sent.method).toBe("POST");
    expect(sent.headers.get("authorization")).toBe("Bearer t");
    expect(await sent.text()).toBe('{"id":"note-1"}');
  });

  it("passes everything else through untouched", async () => {
    const { next, wrapped } = capture();
    await wrapped("/assets/a.js");
    expect(next.mock.calls[0]).toEqual(["/assets/a.js", undefined]);
  });
});
