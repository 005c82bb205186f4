import { useEffect, useState } from "react";
import { useAuth } from "../../auth/AuthProvider";
import { deepLinkForTicket, openDeepLink, requestDesktopTicket } from "../../auth/desktopHandoff";
import { CredentialsWidget } from "./CredentialsWidget";
import { SignInFrame } from "./SignInFrame";
import "./Auth.css";

type Phase =
  | { kind: "connecting" }
  | { kind: "opening"; link: string }
  | { kind: "failed" };

/** The browser page that signs in and hands a ticket to the desktop app. */
export function DesktopAuthPage() {
  const { isLoaded, isSignedIn, getToken } = useAuth();
  const [phase, setPhase] = useState<Phase>({ kind: "connecting" });

  useEffect(() => {
    if (!isSignedIn) return;
    let cancelled = false;
    requestDesktopTicket(getToken).then(
      (ticket) => {
        if (cancelled) return;
        const link = deepLinkForTicket(ticket);
        setPhase({ kind: "opening", link });
        openDeepLink(link);
      },
      (e) => {
        console.error("Desktop sign-in hand-off failed:", e);
        if (!cancelled) setPhase({ kind: "failed" });
      },
    );
    return () => {
      cancelled = true;
    };
  }, [isSignedIn, getToken]);

  if (isLoaded && !isSignedIn) {
    return (
      <SignInFrame>
        <CredentialsWidget mode="sign-in" otherUrl="/sign-up?redirect_url=%2Fdesktop-auth" />
      </SignInFrame>
    );
  }

  let message = "Loading…";
  if (isSignedIn) {
    message =
      phase.kind === "failed"
        ? "Couldn't connect to the app. Please try again."
        : phase.kind === "opening"
          ? "Opening Tindral… you can close this tab."
          : "Connecting to the Tindral app…";
  }
  return (
    <div className="tdl-handoff">
      <p className="tdl-handoff-message" role="status">
        {message}
      </p>
      {isSignedIn && phase.kind === "opening" && (
        <a className="tdl-handoff-link" href={phase.link}>
          Open Tindral
        </a>
      )}
    </div>
  );
}
