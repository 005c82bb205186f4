// Looking for a newer signed build through the host's updater, installing it
// with progress and relaunching; and the version information of the About page.

import { IS_DESKTOP, UPDATE_FEED_URL } from "../../config";
import { hostApp, hostProcess, invoke, listenHostEvent } from "../../desktop/shell";

export const APP_VERSION = "0.1.13";
export const APP_NAME = "Tindral";
export const APP_IDENTIFIER = "com.tindral.desktop";
export const UPDATE_PROGRESS_EVENT = "tindral://updater-progress";

/** Percent 0 to 100, or null while the size is unknown. */
export type ProgressCallback = (percent: number | null) => void;

export type UpdateCheckResult =
  | { kind: "unsupported" }
  | { kind: "upToDate"; currentVersion: string }
  | {
      kind: "available";
      currentVersion: string;
      version: string;
      body: string | null;
      date: string | null;
      install: (onProgress?: ProgressCallback) => Promise<void>;
    }
  | { kind: "error"; message: string };

/** What the host's updater finds in the feed; null when nothing is newer. */
export interface HostUpdate {
  version: string;
  body: string | null;
  date: string | null;
}

export type DownloadEvent =
  | { event: "Started"; contentLength?: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

/** Turns download events into percentages. */
export function createProgressTracker(report: ProgressCallback): (e: DownloadEvent) => void {
  let length: number | null = null;
  let received = 0;
  return (e) => {
    if (e.event === "Started") {
      length = e.contentLength ? e.contentLength : null;
      received = 0;
      report(length ? 0 : null);
    } else if (e.event === "Progress") {
      received += e.chunkLength;
      report(length ? Math.min(100, Math.round((received * 100) / length)) : null);
    } else {
      report(100);
    }
  };
}

const NON_JSON = /decoding response body|expected value|json/i;

/** The failure's message, with the deployment hint when the feed was not JSON. */
export function updateErrorMessage(message: string): string {
  if (!NON_JSON.test(message)) return message;
  return (
    `${message}\n\nThe update server returned non-JSON (often the website HTML). ` +
    `Deploy so ${UPDATE_FEED_URL} returns JSON (not HTML), then try again.`
  );
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export interface UpdaterDeps {
  isDesktop: boolean;
  currentVersion(): Promise<string>;
  check(): Promise<HostUpdate | null>;
  downloadAndInstall(onEvent: (e: DownloadEvent) => void): Promise<void>;
  relaunch(): Promise<unknown>;
}

export const hostUpdater: UpdaterDeps = {
  isDesktop: IS_DESKTOP,
  currentVersion: async () => (await hostApp.info()).version,
  check: () => invoke<HostUpdate | null>("updater.check"),
  async downloadAndInstall(onEvent) {
    const stop = listenHostEvent(UPDATE_PROGRESS_EVENT, (payload) => onEvent(payload as DownloadEvent));
    try {
      await invoke<null>("updater.install");
    } finally {
      stop();
    }
  },
  relaunch: hostProcess.relaunch,
};

/** Asks the updater for a newer build; never rejects. */
export async function checkForDesktopUpdate(deps: UpdaterDeps = hostUpdater): Promise<UpdateCheckResult> {
  if (!deps.isDesktop) return { kind: "unsupported" };
  try {
    const currentVersion = await deps.currentVersion();
    const update = await deps.check();
    if (!update) return { kind: "upToDate", currentVersion };
    return {
      kind: "available",
      currentVersion,
      version: update.version,
      body: update.body ?? null,
      date: update.date ?? null,
      async install(onProgress) {
        await deps.downloadAndInstall(createProgressTracker(onProgress ?? (() => {})));
        await deps.relaunch();
      },
    };
  } catch (err) {
    return { kind: "error", message: updateErrorMessage(messageOf(err)) };
  }
}

export type UpdateNotice =
  | { kind: "success"; title: string }
  | { kind: "error"; title: string }
  | { kind: "available"; title: string; description?: string; install: () => Promise<void> };

/** The notice a finished check shows; null when there is none (unsupported). */
export function describeUpdateCheck(result: UpdateCheckResult): UpdateNotice | null {
  switch (result.kind) {
    case "unsupported":
      return null;
    case "upToDate":
      return { kind: "success", title: `You're on ${result.currentVersion} — up to date.` };
    case "error":
      return { kind: "error", title: `Update check failed: ${result.message}` };
    case "available": {
      const firstLine = result.body?.split("\n")[0]?.trim();
      return {
        kind: "available",
        title: `Tindral ${result.version} is available`,
        description: firstLine || undefined,
        install: () => result.install(),
      };
    }
  }
}

export interface AppVersionInfo {
  version: string;
  name: string;
  platform: "desktop" | "web";
  identifier: string | null;
  runtimeVersion: string | null;
}

/** The running build's version information; the build's own values when the host cannot say. */
export async function getAppVersionInfo(
  isDesktop: boolean = IS_DESKTOP,
  info: typeof hostApp.info = hostApp.info,
): Promise<AppVersionInfo> {
  if (!isDesktop) {
    return { version: APP_VERSION, name: APP_NAME, platform: "web", identifier: null, runtimeVersion: null };
  }
  try {
    const answer = await info();
    return {
      version: answer.version,
      name: answer.name,
      platform: "desktop",
      identifier: answer.identifier || null,
      runtimeVersion: answer.runtimeVersion || null,
    };
  } catch {
    return {
      version: APP_VERSION,
      name: APP_NAME,
      platform: "desktop",
      identifier: APP_IDENTIFIER,
      runtimeVersion: null,
    };
  }
}
