import { describe, expect, it, vi } from "vitest";
import { AuthError } from "./authClient";
import type { SignInAttempt } from "./authSession";
import { signInFailureText, TicketRedeemer, type TicketRedeemerDeps } from "./ticketRedeemer";

const settle = () => new Promise((r) => setTimeout(r, 0));
const complete = (id: string): SignInAttempt => ({ status: "complete", createdSessionId: id });

/** A redeemer over stand-ins; `offer` plays the mount listener, `browserOffer` the one started by the button. */
function setup(overrides: Partial<TicketRedeemerDeps> = {}) {
  let ready = false;
  let offer: (ticket: string) => void = () => {};
  let browserOffer: (ticket: string) => void = () => {};
  const detachMount = vi.fn();
  const detachBrowser = vi.fn();
  const deps: TicketRedeemerDeps = {
    listen: (onTicket) => {
      offer = onTicket;
      return detachMount;
    },
    startBrowser: async (onTicket) => {
      browserOffer = onTicket;
      return detachBrowser;
    },
    isReady: () => ready,
    createSignIn: vi.fn(async (ticket: string) => complete(`sess-${ticket}`)),
    setActive: vi.fn(async () => {}),
    onSignedIn: vi.fn(),
    onChange: vi.fn(),
    ...overrides,
  };
  const redeemer = new TicketRedeemer(deps);
  redeemer.mount();
  return {
    redeemer,
    deps,
    detachMount,
    detachBrowser,
    offer: (t: string) => offer(t),
    browserOffer: (t: string) => browserOffer(t),
    becomeReady: () => {
      ready = true;
      redeemer.ready();
    },
  };
}

describe("TicketRedeemer", () => {
  it("holds a ticket that comes before sign-in is ready, then redeems it once and moves on", async () => {
    const s = setup();
    s.offer("early-1");
    expect(s.redeemer.getState()).toEqual({ busy: true, error: null });
    expect(s.deps.createSignIn).not.toHaveBeenCalled();

    s.becomeReady();
    s.becomeReady();
    await settle();
    expect(s.deps.createSignIn).toHaveBeenCalledExactlyOnceWith("early-1");
    expect(s.deps.setActive).toHaveBeenCalledWith("sess-early-1");
    expect(s.deps.onSignedIn).toHaveBeenCalledOnce();
  });

  it("redeems one ticket once when it arrives twice or while another redemption runs", async () => {
    let finish!: (a: SignInAttempt) => void;
    const createSignIn = vi.fn(() => new Promise<SignInAttempt>((r) => (finish = r)));
    const s = setup({ createSignIn });
    s.becomeReady();
    s.offer("dup-1");
    await s.redeemer.continueInBrowser();
    s.browserOffer("dup-1");
    s.browserOffer("dup-2");
    finish(complete("s1"));
    await settle();
    expect(createSignIn.mock.calls).toEqual([["dup-1"]]);
    expect(s.deps.onSignedIn).toHaveBeenCalledOnce();
  });

  it("shows why a redemption failed, frees the button, and accepts the next ticket", async () => {
    const createSignIn = vi
      .fn<TicketRedeemerDeps["createSignIn"]>()
      .mockRejectedValueOnce(new AuthError("the ticket is invalid, expired or already used", { status: 401, code: "ticket_used" }))
      .mockResolvedValueOnce(complete("s2"));
    const s = setup({ createSignIn });
    s.becomeReady();
    s.offer("bad-1");
    await settle();
    expect(s.redeemer.getState()).toEqual({
      busy: false,
      error: "Sign-in failed: the ticket is invalid, expired or already used [ticket_used]",
    });

    await s.redeemer.continueInBrowser();
    expect(s.detachMount).toHaveBeenCalled();
    expect(s.redeemer.getState()).toEqual({ busy: true, error: null });
    s.browserOffer("good-1");
    await settle();
    expect(createSignIn.mock.calls.map((c) => c[0])).toEqual(["bad-1", "good-1"]);
    expect(s.deps.onSignedIn).toHaveBeenCalledOnce();
  });

  it("reports a sign-in that is not complete, and a browser that cannot be opened", async () => {
    const s = setup({
      createSignIn: async () => ({ status: "needs_identifier", createdSessionId: null }),
      startBrowser: async () => {
        throw new Error("opener refused");
      },
    });
    s.becomeReady();
    s.offer("partial-1");
    await settle();
    expect(s.redeemer.getState().error).toBe("Sign-in couldn't be completed (status: needs_identifier).");
    expect(s.deps.setActive).not.toHaveBeenCalled();

    await s.redeemer.continueInBrowser();
    expect(s.redeemer.getState()).toEqual({ busy: false, error: "Couldn't open your browser." });
  });

  it("does not offer a spent ticket again to a later sign-in screen, but retries one that never got an answer", async () => {
    const first = setup();
    first.becomeReady();
    first.offer("spent-1");
    await settle();
    expect(first.deps.onSignedIn).toHaveBeenCalledOnce();

    const offline = setup({ createSignIn: vi.fn().mockRejectedValue(new AuthError("Couldn't reach the sign-in service.")) });
    offline.becomeReady();
    offline.offer("unsent-1");
    await settle();

    const later = setup();
    later.becomeReady();
    later.offer("spent-1");
    await settle();
    expect(later.deps.createSignIn).not.toHaveBeenCalled();
    expect(later.redeemer.getState()).toEqual({ busy: false, error: null });
    later.offer("unsent-1");
    await settle();
    expect(later.deps.createSignIn).toHaveBeenCalledWith("unsent-1");
  });

  it("stops listening when the screen is left, also for a browser opened just before", async () => {
    let openBrowser!: () => void;
    const detachLate = vi.fn();
    const s = setup({
      startBrowser: () => new Promise((r) => (openBrowser = () => r(detachLate))),
    });
    const pressed = s.redeemer.continueInBrowser();
    s.redeemer.unmount();
    openBrowser();
    await pressed;
    expect(detachLate).toHaveBeenCalledOnce();
    s.offer("after-1");
    expect(s.deps.createSignIn).not.toHaveBeenCalled();
  });
});

describe("signInFailureText", () => {
  it.each([
    [new AuthError("expired", { status: 401, code: "ticket_expired" }), "Sign-in failed: expired [ticket_expired]"],
    [new Error("boom"), "Sign-in failed: boom"],
    [new Error(""), "Sign-in failed: Unknown error"],
    ["a string", "Sign-in failed: Unknown error"],
  ])("%s", (error, text) => {
    expect(signInFailureText(error)).toBe(text);
  });
});
