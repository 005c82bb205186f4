import { Suspense, lazy, useEffect, useMemo, useRef, useState, type ComponentType } from "react";
import { useAuth, useUser } from "../../auth/AuthProvider";
import { AppBootLoader } from "../Chrome/AppBootLoader";
import { initials } from "./initials";
import "./Auth.css";

/** An extra page of the account window, loaded when first opened. */
export interface AccountPage {
  label: string;
  url: string;
  load: () => Promise<{ default: ComponentType }>;
}

/** An extra entry of the account menu. */
export interface AccountMenuAction {
  label: string;
  onClick(): void;
}

interface AccountButtonProps {
  pages?: AccountPage[];
  menuActions?: AccountMenuAction[];
}

/** The signed-in user's avatar with the account menu and the account window. */
export function AccountButton({ pages = [], menuActions = [] }: AccountButtonProps) {
  const { user } = useUser();
  const { signOut } = useAuth();
  const [menuOpen, setMenuOpen] = useState(false);
  const [windowOpen, setWindowOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuOpen) return;
    const onPointer = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setMenuOpen(false);
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setMenuOpen(false);
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [menuOpen]);

  if (!user) return null;
  const choose = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };

  return (
    <div className="tdl-account" ref={root} data-no-window-drag>
      <button
        type="button"
        className="tdl-account-avatar"
        aria-label="Open user menu"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={() => setMenuOpen((open) => !open)}
      >
        {initials(user.fullName, user.primaryEmail)}
      </button>
      {menuOpen && (
        <div className="tdl-account-menu tdl-account-surface" role="menu">
          <div className="tdl-account-identity">
            <div className="tdl-account-name">{user.fullName || user.primaryEmail}</div>
            {user.fullName && <div className="tdl-account-email">{user.primaryEmail}</div>}
          </div>
          <button type="button" role="menuitem" onClick={choose(() => setWindowOpen(true))}>
            Manage account
          </button>
          {menuActions.map((action) => (
            <button type="button" role="menuitem" key={action.label} onClick={choose(action.onClick)}>
              {action.label}
            </button>
          ))}
          <button type="button" role="menuitem" onClick={choose(() => void signOut())}>
            Sign out
          </button>
        </div>
      )}
      {windowOpen && <AccountWindow pages={pages} onClose={() => setWindowOpen(false)} />}
    </div>
  );
}

function AccountWindow({ pages, onClose }: { pages: AccountPage[]; onClose(): void }) {
  const { user } = useUser();
  const [current, setCurrent] = useState("account");
  // One lazy component per page, made once so an opened page keeps its state.
  const loaded = useMemo(() => new Map(pages.map((page) => [page.url, lazy(page.load)])), [pages]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);

  const Page = loaded.get(current);
  return (
    <div className="tdl-account-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="tdl-account-window tdl-account-surface" role="dialog" aria-label="Account">
        <nav className="tdl-account-nav">
          {[{ label: "Account", url: "account" }, ...pages].map((page) => (
            <button
              type="button"
              key={page.url}
              className={page.url === current ? "is-current" : undefined}
              onClick={() => setCurrent(page.url)}
            >
              {page.label}
            </button>
          ))}
        </nav>
        <section className="tdl-account-page">
          <button type="button" className="tdl-account-close" aria-label="Close" onClick={onClose}>
            ×
          </button>
          {Page ? (
            <Suspense fallback={<AppBootLoader variant="compact" />}>
              <Page />
            </Suspense>
          ) : (
            <div className="tdl-account-profile">
              <h2>Profile details</h2>
              <dl>
                <dt>Name</dt>
                <dd>{user?.fullName || "—"}</dd>
                <dt>Email address</dt>
                <dd>{user?.primaryEmail}</dd>
              </dl>
            </div>
          )}
        </section>
      </div>
    </div>
  );
}
