// Route wrappers that send the user on according to the sign-in state.
import type { ReactNode } from "react";
import { Navigate, useSearchParams } from "react-router-dom";
import { LoadingScreen } from "../components/Auth/LoadingScreen";
import { useAuth } from "./AuthProvider";
import { safeReturnPath, signedInRouteDecision, signInRouteDecision, startRouteDecision, type RouteDecision } from "./guards";

function follow(decision: RouteDecision, children: ReactNode) {
  if (decision.kind === "loading") return <LoadingScreen />;
  if (decision.kind === "redirect") return <Navigate to={decision.to} replace />;
  return <>{children}</>;
}

export function RequireSignedIn({ children }: { children: ReactNode }) {
  return follow(signedInRouteDecision(useAuth()), children);
}

export function StartRoute() {
  return follow(startRouteDecision(useAuth()), null);
}

export function SignInRoute({ children }: { children: ReactNode }) {
  const { isLoaded, isSignedIn } = useAuth();
  const [params] = useSearchParams();
  const returnTo = safeReturnPath(params.get("redirect_url"));
  return follow(signInRouteDecision({ isLoaded, isSignedIn, hash: window.location.hash, returnTo }), children);
}
