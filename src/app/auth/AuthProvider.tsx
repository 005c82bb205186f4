// The React face of the sign-in layer: one session per window, read through hooks.
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { AUTH_FRONTEND_URL, IS_DESKTOP } from "../../config";
import { createAuthClient, type AuthUser } from "./authClient";
import { AuthSession, type SignInAttempt } from "./authSession";

interface AuthContextValue {
  session: AuthSession;
  signOut(): Promise<void>;
}

const AuthContext = createContext<AuthContextValue | null>(null);

/**
 * The desktop build reaches the front end's own host (through the host's cookie
 * proxy); the web build is served by the same service and stays on its origin.
 */
function createWindowSession(): AuthSession {
  return new AuthSession(createAuthClient(IS_DESKTOP ? AUTH_FRONTEND_URL : ""));
}

interface AuthProviderProps {
  children: ReactNode;
  /** Where signing out leads, through `navigate`. */
  afterSignOutUrl: string;
  navigate(to: string): void;
  session?: AuthSession;
}

export function AuthProvider({ children, afterSignOutUrl, navigate, session: given }: AuthProviderProps) {
  const [session] = useState(() => given ?? createWindowSession());
  useEffect(() => {
    void session.load();
  }, [session]);
  const value = useMemo<AuthContextValue>(
    () => ({
      session,
      signOut: async () => {
        await session.signOut();
        navigate(afterSignOutUrl);
      },
    }),
    [session, navigate, afterSignOutUrl],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

function useAuthContext(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("sign-in hooks must be used within AuthProvider");
  return value;
}

/** The window's session object, for the sign-in and sign-up widgets. */
export function useAuthSession(): AuthSession {
  return useAuthContext().session;
}

function useAuthState() {
  const { session } = useAuthContext();
  return useSyncExternalStore(session.subscribe, session.getState, session.getState);
}

export function useAuth(): {
  isLoaded: boolean;
  isSignedIn: boolean;
  userId: string | null;
  getToken: () => Promise<string | null>;
  signOut: () => Promise<void>;
} {
  const { session, signOut } = useAuthContext();
  const { isLoaded, user } = useAuthState();
  return { isLoaded, isSignedIn: user !== null, userId: user?.id ?? null, getToken: session.getToken, signOut };
}

export function useUser(): { isLoaded: boolean; isSignedIn: boolean; user: AuthUser | null } {
  const { isLoaded, user } = useAuthState();
  return { isLoaded, isSignedIn: user !== null, user };
}

export function useSignIn(): {
  isLoaded: boolean;
  signIn: { create(params: { strategy: "ticket"; ticket: string }): Promise<SignInAttempt> };
  setActive(params: { session: string | null }): Promise<void>;
} {
  const { session } = useAuthContext();
  const { isLoaded } = useAuthState();
  return { isLoaded, signIn: { create: session.createTicketSignIn }, setActive: session.setActive };
}
