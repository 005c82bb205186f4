// What the desktop sign-in screen does with tickets: hold one until sign-in is
// ready, redeem each at most once, and go back to idle with a reason on failure.
import { AuthError } from "./authClient";
import type { SignInAttempt } from "./authSession";
import { isTicketSpent, markTicketSpent } from "./spentTickets";

export interface DesktopSignInState {
  busy: boolean;
  error: string | null;
}

export interface TicketRedeemerDeps {
  /** Attaches a ticket listener; answers its detach function. */
  listen(onTicket: (ticket: string) => void): () => void;
  /** Attaches a listener and opens the browser page; rejects when the browser cannot be opened. */
  startBrowser(onTicket: (ticket: string) => void): Promise<() => void>;
  isReady(): boolean;
  createSignIn(ticket: string): Promise<SignInAttempt>;
  setActive(sessionId: string | null): Promise<void>;
  /** Runs once the ticket's session is the active one. */
  onSignedIn(): void;
  onChange(state: DesktopSignInState): void;
}

export function signInFailureText(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  const code = error instanceof AuthError ? error.code : undefined;
  const reason = typeof message === "string" && message !== "" ? message : "Unknown error";
  return `Sign-in failed: ${reason}${code ? ` [${code}]` : ""}`;
}

export class TicketRedeemer {
  private state: DesktopSignInState = { busy: false, error: null };
  private pending: string | null = null;
  private consumed = false;
  private detach: (() => void) | null = null;
  private active = false;

  constructor(private readonly deps: TicketRedeemerDeps) {}

  getState(): DesktopSignInState {
    return this.state;
  }

  private set(patch: Partial<DesktopSignInState>): void {
    this.state = { ...this.state, ...patch };
    if (this.active) this.deps.onChange(this.state);
  }

  /** The screen is shown: listen from now on. */
  mount(): void {
    this.active = true;
    this.detach = this.deps.listen(this.offer);
  }

  /** The screen is left: stop listening. */
  unmount(): void {
    this.active = false;
    this.detach?.();
    this.detach = null;
  }

  /** "Continue in browser" was pressed. */
  async continueInBrowser(): Promise<void> {
    this.set({ busy: true, error: null });
    this.detach?.();
    this.detach = null;
    try {
      const detach = await this.deps.startBrowser(this.offer);
      if (this.active) this.detach = detach;
      else detach();
    } catch {
      this.set({ busy: false, error: "Couldn't open your browser." });
    }
  }

  /** Sign-in became ready: a ticket that came early is redeemed now. */
  ready(): void {
    const ticket = this.pending;
    if (ticket === null) return;
    this.pending = null;
    void this.redeem(ticket);
  }

  offer = (ticket: string): void => {
    if (!this.active || isTicketSpent(ticket)) return;
    if (!this.deps.isReady()) {
      this.pending = ticket;
      this.set({ busy: true });
      return;
    }
    void this.redeem(ticket);
  };

  private async redeem(ticket: string): Promise<void> {
    if (this.consumed) return;
    this.consumed = true;
    this.set({ busy: true, error: null });
    try {
      const attempt = await this.deps.createSignIn(ticket);
      markTicketSpent(ticket);
      if (attempt.status !== "complete") {
        this.consumed = false;
        this.set({ busy: false, error: `Sign-in couldn't be completed (status: ${attempt.status}).` });
        return;
      }
      await this.deps.setActive(attempt.createdSessionId);
      this.deps.onSignedIn();
    } catch (e) {
      // A ticket the service answered is spent; one that never reached it may be tried again.
      if (e instanceof AuthError && e.status !== undefined) markTicketSpent(ticket);
      this.consumed = false;
      this.set({ busy: false, error: signInFailureText(e) });
    }
  }
}
