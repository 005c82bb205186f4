// The signed-in workspace of the main window: builds the notes clients,
// waits for the data key, fills the store from the vault and the service,
// runs sync cycles on every trigger, and then draws the workspace screen.

import { useEffect, useMemo, useRef, useState } from "react";
import { IS_DESKTOP } from "../../../config";
import { currentWindowLabel, hostWindow, listenHostEvent } from "../../../desktop/shell";
import { useAuth, useUser } from "../../auth/AuthProvider";
import { useStore } from "../../store";
import { createNoteActions } from "../../lib/noteActions";
import { createKeysApi, createNotesApi } from "../../lib/notesApi";
import { migratePlaintextNotes, withEncryption } from "../../lib/noteEncryption";
import { subscribeSync } from "../../lib/notesSync";
import { useNoteCrypto } from "../../lib/useNoteCrypto";
import { VAULT_NOTES_CHANGED } from "../../lib/vaultEvents";
import { getVaultUserId, setVaultUserId } from "../../lib/vaultUser";
import { storageGet } from "../../lib/browserStorage";
import { browserLivePullEnv, LIVE_PULL_INTERVAL_KEY, livePullInterval, startLivePull } from "../../lib/livePull";
import { ANON_VAULT_ID } from "../../lib/notesVault";
import { appWorkspaceServices, createWorkspaceLoader, type WorkspaceClients } from "../../lib/workspaceLoad";
import { PassphraseScreen } from "../Keys/PassphraseScreen";
import { RecoveryScreen } from "../Keys/RecoveryScreen";
import { WorkspaceScreen } from "./WorkspaceScreen";
import { useCmsSettings } from "./useCmsSettings";
import { warmUpNotePage } from "./notePage";
import "./Workspace.css";

const WARM_UP_FALLBACK_MS = 200;

function Message({ text }: { text: string }) {
  return (
    <div className="tdl-workspace-message" role="status">
      {text}
    </div>
  );
}

export default function NotesApp() {
  const { isLoaded, userId, getToken } = useAuth();
  const { user } = useUser();
  const cacheKey = userId ?? ANON_VAULT_ID;
  const author = user?.fullName || user?.primaryEmail || "Me";

  const baseApi = useMemo(() => createNotesApi(getToken, userId ? { outboxScope: userId } : {}), [getToken, userId]);
  const keysApi = useMemo(() => createKeysApi(getToken), [getToken]);
  const vault = useNoteCrypto(keysApi, cacheKey);
  const api = useMemo(() => (vault.dek ? withEncryption(baseApi, vault.dek) : baseApi), [baseApi, vault.dek]);
  const clients = useMemo<WorkspaceClients>(() => ({ scope: cacheKey, baseApi, api, dek: vault.dek }), [cacheKey, baseApi, api, vault.dek]);
  const loader = useMemo(() => createWorkspaceLoader(appWorkspaceServices(IS_DESKTOP)), []);
  const [loading, setLoading] = useState(true);
  const cms = useCmsSettings(isLoaded, userId, getToken);

  const latest = useRef({ clients, unlocked: false, author });
  latest.current = { clients, unlocked: vault.status === "unlocked", author };

  // The note page's save, for the edits a page kept when it was unloaded: the load saves them from the list.
  const keptEditSaver = useMemo(
    () =>
      createNoteActions(() => ({
        api: latest.current.clients.api,
        navigate: () => {},
        currentSlug: null,
        activeNote: null,
        fromTrash: false,
        author: latest.current.author,
        vaultUserId: latest.current.clients.scope,
        livePath: () => window.location.pathname,
      })),
    [],
  );

  // Every status the sync engine publishes goes into the store.
  useEffect(
    () =>
      subscribeSync((s) =>
        useStore.getState().setSyncState({
          status: s.status,
          conflictCount: s.conflictCount,
          pendingCount: s.pendingCount,
          lastSyncedAt: s.lastSyncedAt,
        }),
      ),
    [],
  );

  useEffect(() => {
    if (userId) setVaultUserId(userId);
  }, [userId]);

  // The first load of this key, client set and scope; a newer run supersedes it.
  useEffect(() => {
    if (vault.status !== "unlocked") return;
    let current = true;
    void loader.firstLoad(clients, latest.current.author, () => current, setLoading, keptEditSaver.handleSave);
    migratePlaintextNotes(clients.baseApi, clients.api).catch(() => undefined);
    return () => {
      current = false;
    };
  }, [vault.status, clients, loader, keptEditSaver]);

  useEffect(() => {
    if (userId && vault.status === "unlocked") void loader.claimCaptures(clients);
  }, [userId, vault.status, clients, loader]);

  // Another window changed the vault; attached before the key is ready so captures show early.
  useEffect(() => {
    const onChanged = () => {
      const { clients: c, unlocked } = latest.current;
      const scope = c.scope === ANON_VAULT_ID ? getVaultUserId() : c.scope;
      void loader.onVaultChanged(scope, unlocked ? c : null);
    };
    window.addEventListener(VAULT_NOTES_CHANGED, onChanged);
    const stopHost = listenHostEvent(VAULT_NOTES_CHANGED, onChanged);
    return () => {
      window.removeEventListener(VAULT_NOTES_CHANGED, onChanged);
      stopHost();
    };
  }, [loader]);

  // Back online, or the sync line asked: one cycle now.
  useEffect(() => {
    const now = () => {
      if (latest.current.unlocked) void loader.syncAndPaint(latest.current.clients);
    };
    window.addEventListener("online", now);
    window.addEventListener("force-sync", now);
    return () => {
      window.removeEventListener("online", now);
      window.removeEventListener("force-sync", now);
    };
  }, [loader]);

  // Other devices' changes reach an open page: a pull when it comes back into view or gains
  // focus (on the desktop a rescan of the notes folder, which syncs too), and one every
  // interval while it is visible and online.
  useEffect(() => {
    const pull = () => (latest.current.unlocked ? loader.syncAndPaint(latest.current.clients) : Promise.resolve());
    const live = startLivePull(pull, livePullInterval(storageGet(LIVE_PULL_INTERVAL_KEY)), browserLivePullEnv);
    const comeBack = () => {
      if (!latest.current.unlocked) return;
      live.trigger(IS_DESKTOP ? () => loader.rescan(latest.current.clients) : pull);
    };
    const onVisible = () => document.visibilityState === "visible" && comeBack();
    document.addEventListener("visibilitychange", onVisible);
    let stopFocus = () => {};
    if (!IS_DESKTOP) window.addEventListener("focus", comeBack);
    else if (currentWindowLabel() === "main") stopFocus = hostWindow.onFocusChanged((focused) => focused && comeBack());
    return () => {
      live.stop();
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("focus", comeBack);
      stopFocus();
    };
  }, [loader]);

  // Fetch the note page in the background so the first note opens without waiting.
  useEffect(() => {
    const warm = () => void warmUpNotePage().catch(() => undefined);
    if (typeof window.requestIdleCallback === "function") {
      const id = window.requestIdleCallback(warm);
      return () => window.cancelIdleCallback(id);
    }
    const timer = setTimeout(warm, WARM_UP_FALLBACK_MS);
    return () => clearTimeout(timer);
  }, []);

  const reset = () => loader.resetNotes(clients, vault.reset);

  if (vault.status === "loading" && userId) return <Message text="Loading…" />;
  if (vault.status === "locked") return <PassphraseScreen onUnlock={vault.unlock} onReset={reset} />;
  if (vault.status === "error") return <RecoveryScreen onReset={reset} />;
  if (loading && !userId) return <Message text="Loading session…" />;

  return (
    <WorkspaceScreen
      loading={loading}
      api={api}
      userKey={cacheKey}
      author={author}
      getToken={getToken}
      blogConnected={cms.blogConnected}
      frontendUrl={cms.frontendUrl}
    />
  );
}
