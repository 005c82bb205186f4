import { useState, type FormEvent } from "react";
import { Link } from "react-router-dom";
import { useAuthSession } from "../../auth/AuthProvider";
import "./Auth.css";

type Mode = "sign-in" | "sign-up";

interface CredentialsWidgetProps {
  mode: Mode;
  /** Address of the other widget (sign-up from sign-in and back). */
  otherUrl: string;
}

const TEXT: Record<Mode, { title: string; subtitle: string; other: string; otherLink: string }> = {
  "sign-in": {
    title: "Sign in to Tindral",
    subtitle: "Welcome back! Please sign in to continue",
    other: "Don’t have an account?",
    otherLink: "Sign up",
  },
  "sign-up": {
    title: "Create your account",
    subtitle: "Welcome! Please fill in the details to get started.",
    other: "Already have an account?",
    otherLink: "Sign in",
  },
};

/**
 * The web build's e-mail and password widget. It only signs in or up; the
 * route around it decides where a signed-in user goes next.
 */
export function CredentialsWidget({ mode, otherUrl }: CredentialsWidgetProps) {
  const session = useAuthSession();
  const [fullName, setFullName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const text = TEXT[mode];

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      if (mode === "sign-up") await session.signUp(email.trim(), password, fullName.trim());
      else await session.signInWithPassword(email.trim(), password);
    } catch (err) {
      setError(err instanceof Error && err.message ? err.message : "Something went wrong. Please try again.");
      setBusy(false);
    }
  };

  return (
    <div className="tdl-widget tdl-widget-card">
      <form className="tdl-widget-form" onSubmit={submit}>
        <h2 className="tdl-widget-title">{text.title}</h2>
        <p className="tdl-widget-subtitle">{text.subtitle}</p>
        {mode === "sign-up" && (
          <label className="tdl-widget-field">
            <span>Full name</span>
            <input value={fullName} onChange={(e) => setFullName(e.target.value)} autoComplete="name" />
          </label>
        )}
        <label className="tdl-widget-field">
          <span>Email address</span>
          <input
            type="email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            autoComplete="email"
            required
          />
        </label>
        <label className="tdl-widget-field">
          <span>Password</span>
          <input
            type="password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
            autoComplete={mode === "sign-up" ? "new-password" : "current-password"}
            required
          />
        </label>
        {error && (
          <p className="tdl-widget-error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="tdl-widget-submit" disabled={busy}>
          Continue
        </button>
      </form>
      <p className="tdl-widget-footer">
        {text.other} <Link to={otherUrl}>{text.otherLink}</Link>
      </p>
    </div>
  );
}
