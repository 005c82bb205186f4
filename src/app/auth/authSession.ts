// The signed-in state of this window and the operations that change it. The
// React layer (AuthProvider) only subscribes to it, so everything here runs
// without a DOM.
import { AuthError, type AuthClient, type AuthUser } from "./authClient";

export interface AuthState {
  isLoaded: boolean;
  user: AuthUser | null;
}

/** Outcome of a ticket sign-in; "complete" carries the session to make active. */
export interface SignInAttempt {
  status: "complete" | "needs_identifier";
  createdSessionId: string | null;
}

/** A token is renewed this long before it runs out. */
export const TOKEN_RENEW_MARGIN_MS = 10_000;

export class AuthSession {
  private state: AuthState = { isLoaded: false, user: null };
  private readonly listeners = new Set<() => void>();
  private token: { value: string; expiresAt: number; userId: string } | null = null;
  private tokenRequest: { userId: string; promise: Promise<string | null> } | null = null;
  /** Sessions created by a ticket sign-in and not yet made active. */
  private readonly createdSessions = new Map<string, AuthUser>();
  private sessionCounter = 0;

  constructor(
    private readonly client: AuthClient,
    private readonly now: () => number = Date.now,
  ) {}

  getState = (): AuthState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private setUser(user: AuthUser | null): void {
    if (this.state.isLoaded && this.state.user === user) return;
    if (this.token && this.token.userId !== user?.id) this.token = null;
    this.state = { isLoaded: true, user };
    for (const listener of [...this.listeners]) listener();
  }

  private loading: Promise<void> | null = null;

  /** Reads the current session once; an unreachable service counts as signed out. */
  load(): Promise<void> {
    this.loading ??= this.client.session().then(
      (user) => this.setUser(user),
      (e) => {
        console.warn("Couldn't read the sign-in session:", e);
        this.setUser(null);
      },
    );
    return this.loading;
  }

  async signInWithPassword(email: string, password: string): Promise<void> {
    this.setUser(await this.client.signIn(email, password));
  }

  async signUp(email: string, password: string, fullName: string): Promise<void> {
    this.setUser(await this.client.signUp(email, password, fullName));
  }

  /** Signs in with a single-use ticket; the session becomes current only through `setActive`. */
  createTicketSignIn = async (params: { strategy: "ticket"; ticket: string }): Promise<SignInAttempt> => {
    if (params.strategy !== "ticket") throw new AuthError("Unsupported sign-in strategy.");
    const user = await this.client.signInWithTicket(params.ticket);
    const sessionId = `sess_${++this.sessionCounter}`;
    this.createdSessions.set(sessionId, user);
    return { status: "complete", createdSessionId: sessionId };
  };

  setActive = async (params: { session: string | null }): Promise<void> => {
    const user = params.session ? this.createdSessions.get(params.session) : undefined;
    if (!user) throw new AuthError("That session is not available.");
    this.createdSessions.clear();
    this.setUser(user);
  };

  /** Ends the session here even when the service cannot be told. */
  signOut = async (): Promise<void> => {
    try {
      await this.client.signOut();
    } catch (e) {
      console.warn("Couldn't end the session on the sign-in service:", e);
    }
    this.setUser(null);
  };

  /**
   * A bearer token for the notes API, or null when signed out. Tokens are reused
   * until shortly before they run out; concurrent callers share one request. A
   * session that the service no longer knows signs this window out.
   */
  getToken = async (): Promise<string | null> => {
    const user = this.state.user;
    if (!user) return null;
    const cached = this.token;
    if (cached && cached.userId === user.id && cached.expiresAt - TOKEN_RENEW_MARGIN_MS > this.now()) {
      return cached.value;
    }
    if (this.tokenRequest?.userId !== user.id) {
      const request = {
        userId: user.id,
        promise: this.requestToken(user).finally(() => {
          if (this.tokenRequest === request) this.tokenRequest = null;
        }),
      };
      this.tokenRequest = request;
    }
    return this.tokenRequest.promise;
  };

  private async requestToken(user: AuthUser): Promise<string | null> {
    try {
      const issued = await this.client.issueToken();
      if (this.state.user?.id !== user.id) return null;
      this.token = { value: issued.token, expiresAt: issued.expiresAt, userId: user.id };
      return issued.token;
    } catch (e) {
      if (e instanceof AuthError && e.status === 401) {
        if (this.state.user?.id === user.id) this.setUser(null);
        return null;
      }
      throw e;
    }
  }
}
