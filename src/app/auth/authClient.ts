// Calls of the sign-in front end's API. Every answer that signs someone in
// also sets the HttpOnly session cookie, so the client itself keeps no secret
// beyond the short-lived bearer tokens it hands out.

import { asSentence } from "../lib/reportError";

export interface AuthUser {
  id: string;
  fullName: string;
  primaryEmail: string;
}

export interface IssuedToken {
  token: string;
  /** Epoch milliseconds. */
  expiresAt: number;
}

/** A refused or failed call; `status` is absent for transport failures. */
export class AuthError extends Error {
  readonly status?: number;
  readonly code?: string;

  constructor(message: string, options: { status?: number; code?: string } = {}) {
    super(message);
    this.name = "AuthError";
    this.status = options.status;
    this.code = options.code;
  }
}

export interface AuthClient {
  /** The user of the current session, or null when there is none. */
  session(): Promise<AuthUser | null>;
  signIn(email: string, password: string): Promise<AuthUser>;
  signUp(email: string, password: string, fullName: string): Promise<AuthUser>;
  signInWithTicket(ticket: string): Promise<AuthUser>;
  signOut(): Promise<void>;
  issueToken(): Promise<IssuedToken>;
}

type Fetch = typeof fetch;

function readUser(value: unknown): AuthUser {
  const user = (value as { user?: Partial<AuthUser> } | null)?.user;
  if (!user || typeof user.id !== "string" || user.id === "") {
    throw new AuthError("The sign-in service sent an unexpected answer.");
  }
  return {
    id: user.id,
    fullName: typeof user.fullName === "string" ? user.fullName : "",
    primaryEmail: typeof user.primaryEmail === "string" ? user.primaryEmail : "",
  };
}

/** `baseUrl` is the front end's origin, or "" to call the page's own origin. */
export function createAuthClient(baseUrl: string, fetchFn: Fetch = (...args) => fetch(...args)): AuthClient {
  async function call(method: "GET" | "POST", path: string, body?: unknown): Promise<{ status: number; json: unknown }> {
    let response: Response;
    try {
      response = await fetchFn(`${baseUrl}/v1/${path}`, {
        method,
        credentials: "include",
        headers: body === undefined ? undefined : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch {
      throw new AuthError("Couldn't reach the sign-in service.");
    }
    if (response.status === 204) return { status: 204, json: null };
    const text = await response.text();
    let json: unknown;
    try {
      json = JSON.parse(text);
    } catch {
      throw new AuthError("The sign-in service sent an unexpected answer.", { status: response.status });
    }
    if (!response.ok) {
      const error = json as { error?: unknown; code?: unknown } | null;
      const message = asSentence(typeof error?.error === "string" ? error.error : `request failed (${response.status})`);
      throw new AuthError(message, {
        status: response.status,
        code: typeof error?.code === "string" ? error.code : undefined,
      });
    }
    return { status: response.status, json };
  }

  return {
    async session() {
      try {
        return readUser((await call("GET", "session")).json);
      } catch (e) {
        if (e instanceof AuthError && e.status === 401) return null;
        throw e;
      }
    },
    async signIn(email, password) {
      return readUser((await call("POST", "sign_in", { email, password })).json);
    },
    async signUp(email, password, fullName) {
      return readUser((await call("POST", "sign_up", { email, password, fullName })).json);
    },
    async signInWithTicket(ticket) {
      return readUser((await call("POST", "sign_in/ticket", { ticket })).json);
    },
    async signOut() {
      await call("POST", "sign_out");
    },
    async issueToken() {
      const json = (await call("POST", "tokens")).json as { token?: unknown; expiresAt?: unknown } | null;
      const expiresAt = typeof json?.expiresAt === "string" ? Date.parse(json.expiresAt) : NaN;
      if (typeof json?.token !== "string" || Number.isNaN(expiresAt)) {
        throw new AuthError("The sign-in service sent an unexpected answer.");
      }
      return { token: json.token, expiresAt };
    },
  };
}
