// Where each kind of route sends the user for a given sign-in state.

export interface SignInStatus {
  isLoaded: boolean;
  isSignedIn: boolean;
}

export type RouteDecision = { kind: "loading" } | { kind: "show" } | { kind: "redirect"; to: string };

const LOADING: RouteDecision = { kind: "loading" };
const SHOW: RouteDecision = { kind: "show" };

/** Screens that need an account. */
export function signedInRouteDecision({ isLoaded, isSignedIn }: SignInStatus): RouteDecision {
  if (!isLoaded) return LOADING;
  return isSignedIn ? SHOW : { kind: "redirect", to: "/login" };
}

/** The start route: on to the workspace or to sign-in once the session is known. */
export function startRouteDecision({ isLoaded, isSignedIn }: SignInStatus): RouteDecision {
  if (!isLoaded) return LOADING;
  return { kind: "redirect", to: isSignedIn ? "/home" : "/login" };
}

/**
 * The sign-in and sign-up routes. A signed-in user moves on, except while the
 * address fragment holds a sign-in step ("#/…"); desktop routes always live in
 * such a fragment, so there the sign-in screen moves on by itself.
 */
export function signInRouteDecision(
  status: SignInStatus & { hash: string; returnTo: string },
): RouteDecision {
  if (!status.isLoaded) return LOADING;
  if (status.isSignedIn && !status.hash.startsWith("#/")) return { kind: "redirect", to: status.returnTo };
  return SHOW;
}

/**
 * The in-app address to go to after signing in or up, from a "redirect_url"
 * parameter. Only paths on this origin are accepted, so a crafted link cannot
 * send a freshly signed-in user elsewhere.
 */
export function safeReturnPath(raw: string | null, fallback = "/home"): string {
  if (!raw || !raw.startsWith("/") || raw.startsWith("//") || raw.includes("\\")) return fallback;
  return raw;
}
