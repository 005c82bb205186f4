import { useEffect, useState } from "react";
import { IS_DESKTOP } from "../../../config";
import { isDefaultMarkdownHandler, setDefaultMarkdownHandler } from "../../lib/desktopIntegrationDefaultApp";
import {
  checkForDesktopUpdate,
  getAppVersionInfo,
  type AppVersionInfo,
  type UpdateCheckResult,
} from "../../lib/desktopIntegrationUpdate";
import "remixicon/fonts/remixicon.css";
import { currentPlatformWords } from "../Chrome/platformWords";
import "./Desktop.css";

/** The platform row's value, judged by the user-agent text. */
export function platformLabel(isDesktop: boolean, userAgent: string): string {
  if (!isDesktop) return "Web";
  if (userAgent.includes("Win")) return "Windows app";
  if (userAgent.includes("Mac")) return "macOS app";
  return "Desktop app";
}

type UpdateState =
  | { step: "idle" }
  | { step: "checking" }
  | { step: "result"; result: UpdateCheckResult }
  | { step: "installing"; version: string; percent: number | null }
  | { step: "error"; message: string };

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** The "About" page: version, platform, updates and the default Markdown app. */
export function AboutSettings() {
  const [info, setInfo] = useState<AppVersionInfo | null>(null);
  const [update, setUpdate] = useState<UpdateState>({ step: "idle" });
  const [isDefault, setIsDefault] = useState(false);
  const [settingDefault, setSettingDefault] = useState(false);

  useEffect(() => {
    let live = true;
    void getAppVersionInfo().then((v) => live && setInfo(v));
    if (IS_DESKTOP) void isDefaultMarkdownHandler().then((d) => live && setIsDefault(d));
    return () => {
      live = false;
    };
  }, []);

  const check = async () => {
    setUpdate({ step: "checking" });
    const result = await checkForDesktopUpdate();
    setUpdate(result.kind === "error" ? { step: "error", message: result.message } : { step: "result", result });
  };

  const install = async (result: Extract<UpdateCheckResult, { kind: "available" }>) => {
    setUpdate({ step: "installing", version: result.version, percent: null });
    try {
      await result.install((percent) => setUpdate({ step: "installing", version: result.version, percent }));
      setUpdate({ step: "error", message: "Update installed but the app did not relaunch. Quit and reopen Tindral." });
    } catch (err) {
      setUpdate({ step: "error", message: messageOf(err) });
    }
  };

  const makeDefault = async () => {
    setSettingDefault(true);
    setIsDefault(await setDefaultMarkdownHandler());
    setSettingDefault(false);
  };

  const userAgent = typeof navigator === "undefined" ? "" : navigator.userAgent;
  const result = update.step === "result" ? update.result : null;
  const showCheckButton = update.step === "idle" || update.step === "result" || update.step === "error";

  return (
    <section className="tdl-about">
      <h2 className="tdl-about-heading">About</h2>
      <p className="tdl-about-sub">App version and build details.</p>

      <div className="tdl-about-identity">
        <div className="tdl-about-tile">
          <i className="ri-information-line" aria-hidden="true" />
        </div>
        <div>
          <div className="tdl-about-name">{info?.name ?? "Tindral"}</div>
          <div className="tdl-about-dim">{info ? `Version ${info.version}` : "Loading…"}</div>
        </div>
      </div>

      <dl className="tdl-about-rows">
        <div className="tdl-about-row">
          <dt>Version</dt>
          <dd>{info?.version ?? "…"}</dd>
        </div>
        <div className="tdl-about-row">
          <dt>Platform</dt>
          <dd>{platformLabel(IS_DESKTOP, userAgent)}</dd>
        </div>
        {info?.identifier && (
          <div className="tdl-about-row">
            <dt>Identifier</dt>
            <dd>{info.identifier}</dd>
          </div>
        )}
        {info?.runtimeVersion ? (
          <div className="tdl-about-row">
            <dt>WebKitGTK</dt>
            <dd>{info.runtimeVersion}</dd>
          </div>
        ) : (
          <div className="tdl-about-row">
            <dt>Build</dt>
            <dd>{IS_DESKTOP ? "Desktop" : "Browser"}</dd>
          </div>
        )}
      </dl>

      <h3 className="tdl-about-section">Updates</h3>
      <p className="tdl-about-dim">Check for a newer signed build and install it without downloading a DMG.</p>
      {update.step === "checking" && <p className="tdl-about-dim">Checking…</p>}
      {result?.kind === "upToDate" && (
        <p className="tdl-about-dim">You’re on the latest version ({result.currentVersion}).</p>
      )}
      {result?.kind === "available" && (
        <div className="tdl-about-card">
          <div className="tdl-about-name">Version {result.version} available</div>
          <div className="tdl-about-dim">
            You have {result.currentVersion}
            {result.body ? ` — ${result.body}` : ""}
          </div>
          <button type="button" className="tdl-about-button" onClick={() => void install(result)}>
            Download and install
          </button>
        </div>
      )}
      {update.step === "installing" && (
        <div>
          <p className="tdl-about-dim">
            Installing {update.version}…{update.percent === null ? "" : ` ${update.percent}%`}
          </p>
          <div className="tdl-about-progress">
            <div style={{ width: `${update.percent ?? 15}%` }} />
          </div>
        </div>
      )}
      {update.step === "error" && <p className="tdl-about-error">{update.message}</p>}
      {showCheckButton && (
        <button type="button" className="tdl-about-button" onClick={() => void check()}>
          Check for updates
        </button>
      )}

      {IS_DESKTOP && (
        <>
          <h3 className="tdl-about-section">Default Markdown app</h3>
          <p className="tdl-about-dim">
            Open <code>.md</code> files in Tindral when you double-click them in {currentPlatformWords().fileManager}.
          </p>
          {isDefault ? (
            <p className="tdl-about-default">
              <i className="ri-check-line" aria-hidden="true" /> Tindral is your default Markdown app
            </p>
          ) : (
            <button
              type="button"
              className="tdl-about-button"
              disabled={settingDefault}
              onClick={() => void makeDefault()}
            >
              {settingDefault ? "Setting…" : "Set Tindral as default"}
            </button>
          )}
        </>
      )}

      <p className="tdl-about-closing">
        Secure, beautiful markdown notes. Updates are signed with Tindral’s release key (separate from Apple
        notarization).
      </p>
    </section>
  );
}
