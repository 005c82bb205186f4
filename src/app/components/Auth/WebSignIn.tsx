import { useSearchParams } from "react-router-dom";
import { CredentialsWidget } from "./CredentialsWidget";
import { SignInFrame } from "./SignInFrame";

/** The web build's sign-in and sign-up screens; the return address travels between them. */
export function WebSignIn({ mode }: { mode: "sign-in" | "sign-up" }) {
  const [params] = useSearchParams();
  const returnTo = params.get("redirect_url");
  const other = mode === "sign-in" ? "/sign-up" : "/login";
  const otherUrl = returnTo ? `${other}?${new URLSearchParams({ redirect_url: returnTo })}` : other;
  return (
    <SignInFrame>
      <CredentialsWidget mode={mode} otherUrl={otherUrl} />
    </SignInFrame>
  );
}
