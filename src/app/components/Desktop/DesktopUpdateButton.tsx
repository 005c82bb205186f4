import { useEffect, useState } from "react";
import { checkForDesktopUpdate, type UpdateCheckResult } from "../../lib/desktopIntegrationUpdate";
import "./Desktop.css";

export const FIRST_CHECK_MS = 2500;
export const CHECK_EVERY_MS = 3600000;

type Available = Extract<UpdateCheckResult, { kind: "available" }>;

/** The label of the sidebar's update button in each of its states. */
export function updateButtonLabel(
  update: Available,
  state: { installing: boolean; percent: number | null; failed: boolean },
): string {
  if (state.installing) return state.percent === null ? "Updating…" : `Updating… ${state.percent}%`;
  if (state.failed) return "Update failed — retry";
  return `Update to ${update.version}`;
}

/** Offers a newer build in the sidebar; draws nothing until the check finds one. */
export function DesktopUpdateButton() {
  const [update, setUpdate] = useState<Available | null>(null);
  const [installing, setInstalling] = useState(false);
  const [percent, setPercent] = useState<number | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    const check = async () => {
      const result = await checkForDesktopUpdate();
      if (live) setUpdate(result.kind === "available" ? result : null);
    };
    const first = setTimeout(() => void check(), FIRST_CHECK_MS);
    const hourly = setInterval(() => void check(), CHECK_EVERY_MS);
    return () => {
      live = false;
      clearTimeout(first);
      clearInterval(hourly);
    };
  }, []);

  if (!update) return null;

  const install = async () => {
    if (installing) return;
    setInstalling(true);
    setFailed(false);
    setPercent(null);
    try {
      await update.install(setPercent);
    } catch (err) {
      console.error("update install failed", err);
      setInstalling(false);
      setFailed(true);
    }
  };

  return (
    <button
      type="button"
      className={failed ? "tdl-update-button tdl-update-failed" : "tdl-update-button"}
      title={update.body ? `What's new:\n${update.body}` : `Update Tindral to ${update.version}`}
      onClick={() => void install()}
    >
      <i className="ri-download-cloud-2-line" aria-hidden="true" />
      {updateButtonLabel(update, { installing, percent, failed })}
    </button>
  );
}
