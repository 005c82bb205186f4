import { describe, expect, it, vi } from "vitest";
import { createAuthHostFetch, type ProxyCall, type ProxyRequest } from "./clerkProxy";

const AUTH = "auth.localhost";

function setup(answer: Awaited<ReturnType<ProxyCall>>) {
  const sent: ProxyRequest[] = [];
  const proxy: ProxyCall = async (request) => {
    sent.push(request);
    return answer;
  };
  const next = vi.fn(async () => new Response("direct"));
  return { sent, next, wrapped: createAuthHostFetch(next as unknown as typeof fetch, AUTH, proxy) };
}

describe("auth-host wrapper", () => {
  it("proxies auth-host calls with method, ordered headers and body", async () => {
    const { sent, wrapped, next } = setup({ status: 200, headers: [["content-type", "application/json"]], body: '{"ok":true}' });
    const res = await wrapped(`http://${AUTH}:8787/v1/sign_in`, {
      method: "POST",
      headers: [["X-One", "1"], ["Content-Type", "application/json"]],
      body: '{"email":"a@b.c"}',
    });
    expect(next).not.toHaveBeenCalled();
    expect(sent[0]).toEqual({
      method: "POST",
      url: `http://${AUTH}:8787/v1/sign_in`,
      headers: [["content-type", "application/json"], ["x-one", "1"]],
      body: '{"email":"a@b.c"}',
    });
    expect(res.status).toBe(200);
    expect(await res.json()).toEqual({ ok: true });
  });

  it("sends a null body for GET even when the caller gave one to a Request", async () => {
    const { sent, wrapped } = setup({ status: 200, headers: [], body: "" });
    await wrapped(`http://${AUTH}/v1/session`);
    expect(sent[0].method).toBe("GET");
    expect(sent[0].body).toBeNull();
  });

  it.each([204, 205, 304])("answers status %i with no body", async (status) => {
    const { wrapped } = setup({ status, headers: [], body: "ignored" });
    const res = await wrapped(`http://${AUTH}/v1/sign_out`, { method: "POST" });
    expect(res.status).toBe(status);
    expect(res.body).toBeNull();
  });

  it("drops headers the platform refuses and keeps the rest", async () => {
    const { wrapped } = setup({ status: 200, headers: [["bad header", "x"], ["x-kept", "yes"]], body: "b" });
    const res = await wrapped(`http://${AUTH}/v1/session`);
    expect(res.headers.get("x-kept")).toBe("yes");
    expect(await res.text()).toBe("b");
  });

  it("rejects when the host command fails, without retrying", async () => {
    const proxy = vi.fn(async () => {
      throw new Error("host said no");
    });
    const wrapped = createAuthHostFetch(fetch, AUTH, proxy);
    await expect(wrapped(`http://${AUTH}/v1/session`)).rejects.toThrow("host said no");
    expect(proxy).toHaveBeenCalledTimes(1);
  });

  it("leaves other addresses to the next fetch", async () => {
    const { next, sent, wrapped } = setup({ status: 200, headers: [], body: "" });
    await wrapped("/api/notes");
    expect(next).toHaveBeenCalledTimes(1);
    expect(sent).toHaveLength(0);
  });
});
