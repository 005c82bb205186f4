import { describe, expect, it, vi } from "vitest";
import { fakeFetch, html, json } from "../lib/testing/fakeFetch";
import { AuthError, createAuthClient, type AuthClient, type AuthUser } from "./authClient";
import { AuthSession, TOKEN_RENEW_MARGIN_MS } from "./authSession";

const ADA: AuthUser = { id: "user_ada", fullName: "Ada Lovelace", primaryEmail: "ada@example.com" };
const BOB: AuthUser = { id: "user_bob", fullName: "Bob", primaryEmail: "bob@example.com" };

describe("createAuthClient", () => {
  it("calls the front end's endpoints with JSON bodies and reads the user", async () => {
    const { impl, calls } = fakeFetch((c) =>
      c.url.endsWith("/v1/sign_out") ? { status: 204 } : json(200, { user: ADA }),
    );
    const client = createAuthClient("http://auth.localhost:8787", impl);
    expect(await client.signIn("ada@example.com", "pw")).toEqual(ADA);
    expect(await client.signInWithTicket("tk")).toEqual(ADA);
    await client.signOut();
    expect(calls.map((c) => [c.method, c.url, c.body])).toEqual([
      ["POST", "http://auth.localhost:8787/v1/sign_in", '{"email":"ada@example.com","password":"pw"}'],
      ["POST", "http://auth.localhost:8787/v1/sign_in/ticket", '{"ticket":"tk"}'],
      ["POST", "http://auth.localhost:8787/v1/sign_out", null],
    ]);
    expect(calls[0].headers.get("content-type")).toBe("application/json");
  });

  it("turns refusals, odd answers and transport failures into AuthErrors", async () => {
    const cases: [Parameters<typeof fakeFetch>[0], Partial<AuthError>][] = [
      [() => json(401, { error: "wrong email or password" }), { status: 401, message: "Wrong email or password." }],
      [() => json(409, { error: "taken", code: "email_taken" }), { status: 409, code: "email_taken" }],
      [() => json(500, {}), { status: 500, message: "Request failed (500)." }],
      [() => html(200), { status: 200, message: "The sign-in service sent an unexpected answer." }],
      [() => json(200, { user: { fullName: "no id" } }), { message: "The sign-in service sent an unexpected answer." }],
      [() => new TypeError("Failed to fetch"), { status: undefined, message: "Couldn't reach the sign-in service." }],
    ];
    for (const [answer, expected] of cases) {
      const client = createAuthClient("", fakeFetch(answer).impl);
      const error = await client.signIn("a", "b").catch((e: unknown) => e);
      expect(error).toBeInstanceOf(AuthError);
      expect(error).toMatchObject(expected);
    }
  });

  it("answers no user for a 401 session but fails on other session errors", async () => {
    expect(await createAuthClient("", fakeFetch(() => json(401, { error: "not signed in" })).impl).session()).toBeNull();
    await expect(createAuthClient("", fakeFetch(() => json(503, {})).impl).session()).rejects.toMatchObject({ status: 503 });
  });
});

/** A client whose every call is a mock the test can set. */
function fakeClient(user: AuthUser | null = ADA) {
  let tokens = 0;
  const client = {
    session: vi.fn(async () => user),
    signIn: vi.fn(async () => ADA),
    signUp: vi.fn(async () => ADA),
    signInWithTicket: vi.fn(async () => BOB),
    signOut: vi.fn(async () => {}),
    issueToken: vi.fn(async () => ({ token: `tok-${++tokens}`, expiresAt: 60_000 })),
  } satisfies AuthClient;
  return client;
}

describe("AuthSession", () => {
  it("is loaded once the session is read; an unreachable service counts as signed out", async () => {
    const session = new AuthSession(fakeClient());
    const seen = vi.fn();
    session.subscribe(seen);
    expect(session.getState()).toEqual({ isLoaded: false, user: null });
    await Promise.all([session.load(), session.load()]);
    expect(session.getState()).toEqual({ isLoaded: true, user: ADA });
    expect(seen).toHaveBeenCalledOnce();

    const offline = fakeClient();
    offline.session.mockRejectedValue(new AuthError("Couldn't reach the sign-in service."));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const down = new AuthSession(offline);
    await down.load();
    expect(down.getState()).toEqual({ isLoaded: true, user: null });
    warn.mockRestore();
  });

  it("reuses a token until shortly before it runs out and shares one request between callers", async () => {
    let now = 0;
    const client = fakeClient();
    const session = new AuthSession(client, () => now);
    await session.load();
    expect(await Promise.all([session.getToken(), session.getToken()])).toEqual(["tok-1", "tok-1"]);
    now = 60_000 - TOKEN_RENEW_MARGIN_MS - 1;
    expect(await session.getToken()).toBe("tok-1");
    now += 1;
    expect(await session.getToken()).toBe("tok-2");
    expect(client.issueToken).toHaveBeenCalledTimes(2);
  });

  it("has no token when signed out, and signs out when the service no longer knows the session", async () => {
    const client = fakeClient(null);
    const session = new AuthSession(client);
    await session.load();
    expect(await session.getToken()).toBeNull();
    expect(client.issueToken).not.toHaveBeenCalled();

    const expired = fakeClient();
    expired.issueToken.mockRejectedValue(new AuthError("not signed in", { status: 401 }));
    const ended = new AuthSession(expired);
    await ended.load();
    expect(await ended.getToken()).toBeNull();
    expect(ended.getState().user).toBeNull();

    const flaky = fakeClient();
    flaky.issueToken.mockRejectedValue(new AuthError("Couldn't reach the sign-in service."));
    const kept = new AuthSession(flaky);
    await kept.load();
    await expect(kept.getToken()).rejects.toThrow("Couldn't reach");
    expect(kept.getState().user).toEqual(ADA);
  });

  it("makes a ticket's session current only through setActive, and never hands out the previous user's token", async () => {
    const client = fakeClient();
    const session = new AuthSession(client);
    await session.load();
    expect(await session.getToken()).toBe("tok-1");

    const attempt = await session.createTicketSignIn({ strategy: "ticket", ticket: "tk" });
    expect(attempt.status).toBe("complete");
    expect(session.getState().user).toEqual(ADA);
    await expect(session.setActive({ session: "sess_unknown" })).rejects.toBeInstanceOf(AuthError);
    await session.setActive({ session: attempt.createdSessionId });
    expect(session.getState().user).toEqual(BOB);
    expect(await session.getToken()).toBe("tok-2");
  });

  it("does not give a token requested for one user to the next", async () => {
    const client = fakeClient();
    let answer!: () => void;
    client.issueToken.mockImplementationOnce(
      () => new Promise((r) => (answer = () => r({ token: "ada-token", expiresAt: 60_000 }))),
    );
    const session = new AuthSession(client);
    await session.load();
    const forAda = session.getToken();
    await session.setActive({ session: (await session.createTicketSignIn({ strategy: "ticket", ticket: "t" })).createdSessionId });
    const forBob = session.getToken();
    answer();
    expect(await forAda).toBeNull();
    expect(await forBob).toBe("tok-1");
  });

  it("signs out here even when the service cannot be told", async () => {
    const client = fakeClient();
    client.signOut.mockRejectedValue(new AuthError("Couldn't reach the sign-in service."));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const session = new AuthSession(client);
    await session.load();
    await session.signOut();
    expect(session.getState()).toEqual({ isLoaded: true, user: null });
    expect(await session.getToken()).toBeNull();
    warn.mockRestore();
  });
});
