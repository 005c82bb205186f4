import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { useSignIn } from "../../auth/AuthProvider";
import { focusDesktopMainWindow, startDesktopSignIn } from "../../auth/desktopSignIn";
import { listenForDesktopAuthTicket } from "../../auth/ticketListener";
import { TicketRedeemer, type DesktopSignInState } from "../../auth/ticketRedeemer";
import { SignInFrame } from "./SignInFrame";
import "./Auth.css";

/** Signs the desktop app in through the system browser. */
export function DesktopSignIn() {
  const { isLoaded, signIn, setActive } = useSignIn();
  const navigate = useNavigate();
  const [state, setState] = useState<DesktopSignInState>({ busy: false, error: null });

  // The redeemer lives as long as the screen; it reads the latest hook values through this ref.
  const latest = useRef({ isLoaded, signIn, setActive, navigate });
  latest.current = { isLoaded, signIn, setActive, navigate };
  const [redeemer] = useState(
    () =>
      new TicketRedeemer({
        listen: (onTicket) => listenForDesktopAuthTicket(onTicket),
        startBrowser: (onTicket) => startDesktopSignIn(onTicket),
        isReady: () => latest.current.isLoaded,
        createSignIn: (ticket) => latest.current.signIn.create({ strategy: "ticket", ticket }),
        setActive: (session) => latest.current.setActive({ session }),
        onSignedIn: () => {
          void focusDesktopMainWindow();
          latest.current.navigate("/home", { replace: true });
        },
        onChange: setState,
      }),
  );

  useEffect(() => {
    redeemer.mount();
    return () => redeemer.unmount();
  }, [redeemer]);

  useEffect(() => {
    if (isLoaded) redeemer.ready();
  }, [isLoaded, redeemer]);

  return (
    <SignInFrame>
      <button
        type="button"
        className="tdl-signin-button"
        disabled={state.busy}
        onClick={() => void redeemer.continueInBrowser()}
      >
        {state.busy ? "Waiting for your browser…" : "Continue in browser"}
      </button>
      <p className="tdl-signin-hint">Sign in or create your account securely in your browser.</p>
      {state.error && (
        <p className="tdl-signin-error" role="alert">
          {state.error}
        </p>
      )}
    </SignInFrame>
  );
}
