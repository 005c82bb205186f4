import { describe, expect, it } from "vitest";
import { fakeFetch, html, json } from "../lib/testing/fakeFetch";
import { DESKTOP_TICKET_PATH, requestDesktopTicket } from "./desktopHandoff";

describe("requestDesktopTicket", () => {
  it("asks for a ticket with the session's bearer token and no body", async () => {
    const { impl, calls } = fakeFetch(() => json(200, { ticket: "tk_1" }));
    expect(await requestDesktopTicket(async () => "tok", impl)).toBe("tk_1");
    expect(calls.map((c) => [c.method, c.url, c.headers.get("authorization"), c.body])).toEqual([
      ["POST", DESKTOP_TICKET_PATH, "Bearer tok", null],
    ]);
  });

  it.each([
    ["no token", null, json(200, { ticket: "x" })],
    ["a refusal", "tok", json(401, { error: "missing or expired token" })],
    ["an answer without a ticket", "tok", json(200, { ticket: "" })],
    ["an HTML page", "tok", html(200)],
  ])("fails on %s", async (_, token, answer) => {
    await expect(requestDesktopTicket(async () => token, fakeFetch(() => answer).impl)).rejects.toThrow();
  });
});
