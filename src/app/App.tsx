import type { ReactNode } from "react";
import { MotionConfig } from "motion/react";
import { BrowserRouter, HashRouter, Link, Navigate, Route, Routes, useNavigate } from "react-router-dom";
import { IS_DESKTOP } from "../config";
import { AuthProvider } from "./auth/AuthProvider";
import { DESKTOP_AUTH_PATH } from "./auth/desktopSignIn";
import { RequireSignedIn, SignInRoute, StartRoute } from "./auth/RouteGuards";
import { DesktopAuthPage } from "./components/Auth/DesktopAuthPage";
import { DesktopSignIn } from "./components/Auth/DesktopSignIn";
import { WebSignIn } from "./components/Auth/WebSignIn";
import { ErrorBoundary } from "./components/Chrome/ErrorBoundary";
import { PlaceholderScreen } from "./components/Chrome/PlaceholderScreen";
import { Toaster } from "./components/Chrome/Toaster";
import { ThemeProvider } from "./context/ThemeContext";
import NotesApp from "./components/Workspace/NotesApp";

// The desktop app keeps its route in the address fragment, so the loaded page is
// always index.html and reloads and deep links resolve.
const Router = IS_DESKTOP ? HashRouter : BrowserRouter;

/** Root of the main window. */
export default function App() {
  return (
    <ErrorBoundary>
      <Router>
        <AppProviders>
          <AppRoutes />
        </AppProviders>
      </Router>
    </ErrorBoundary>
  );
}

function AppProviders({ children }: { children: ReactNode }) {
  const navigate = useNavigate();
  return (
    <AuthProvider navigate={navigate} afterSignOutUrl="/">
      {/* Every animated component follows the system's reduced-motion setting. */}
      <MotionConfig reducedMotion="user">
        <ThemeProvider>
          <Toaster />
          {children}
        </ThemeProvider>
      </MotionConfig>
    </AuthProvider>
  );
}

function LaterScreen({ title }: { title: string }) {
  return (
    <PlaceholderScreen title={title}>
      <Link to="/home">Back to notes</Link>
    </PlaceholderScreen>
  );
}

function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<StartRoute />} />
      <Route path="/download" element={<PlaceholderScreen title="Download Tindral" />} />
      <Route path="/features" element={<PlaceholderScreen title="Features" />} />
      <Route path="/blog" element={<PlaceholderScreen title="Blog" />} />
      <Route
        path="/login"
        element={<SignInRoute>{IS_DESKTOP ? <DesktopSignIn /> : <WebSignIn mode="sign-in" />}</SignInRoute>}
      />
      <Route
        path="/sign-up"
        element={<SignInRoute>{IS_DESKTOP ? <DesktopSignIn /> : <WebSignIn mode="sign-up" />}</SignInRoute>}
      />
      <Route path={DESKTOP_AUTH_PATH} element={<DesktopAuthPage />} />
      {/* One workspace for both addresses: it stays mounted while notes open and close. */}
      <Route element={<RequireSignedIn><NotesApp /></RequireSignedIn>}>
        <Route path="/home" element={null} />
        <Route path="/note/:slug" element={null} />
      </Route>
      <Route path="/import" element={<RequireSignedIn><LaterScreen title="Import" /></RequireSignedIn>} />
      <Route path="/streaks" element={<RequireSignedIn><LaterScreen title="Streaks" /></RequireSignedIn>} />
      <Route path="/backfill-images" element={<RequireSignedIn><LaterScreen title="Image backfill" /></RequireSignedIn>} />
      <Route path="/import-ai-plans" element={<RequireSignedIn><LaterScreen title="Import AI plans" /></RequireSignedIn>} />
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
