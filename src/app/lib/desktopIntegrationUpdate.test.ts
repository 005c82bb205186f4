import { describe, expect, it, vi } from "vitest";
import {
  checkForDesktopUpdate,
  createProgressTracker,
  describeUpdateCheck,
  getAppVersionInfo,
  updateErrorMessage,
  type DownloadEvent,
  type UpdaterDeps,
} from "./desktopIntegrationUpdate";

function updater(overrides: Partial<UpdaterDeps> = {}): UpdaterDeps {
  return {
    isDesktop: true,
    currentVersion: async () => "0.1.13",
    check: async () => ({ version: "0.2.0", body: "Faster sync\nMore", date: null }),
    downloadAndInstall: async () => {},
    relaunch: vi.fn(async () => null),
    ...overrides,
  };
}

describe("createProgressTracker", () => {
  it.each<[string, DownloadEvent[], (number | null)[]]>([
    [
      "known length",
      [{ event: "Started", contentLength: 200 }, { event: "Progress", chunkLength: 50 }, { event: "Progress", chunkLength: 151 }, { event: "Finished" }],
      [0, 25, 100, 100],
    ],
    [
      "unknown length",
      [{ event: "Started", contentLength: 0 }, { event: "Progress", chunkLength: 50 }, { event: "Finished" }],
      [null, null, 100],
    ],
    ["no length at all", [{ event: "Started" }, { event: "Progress", chunkLength: 1 }], [null, null]],
  ])("%s", (_name, events, expected) => {
    const seen: (number | null)[] = [];
    const track = createProgressTracker((p) => seen.push(p));
    events.forEach(track);
    expect(seen).toEqual(expected);
  });
});

describe("checkForDesktopUpdate", () => {
  it("answers unsupported, up to date or available", async () => {
    expect(await checkForDesktopUpdate(updater({ isDesktop: false }))).toEqual({ kind: "unsupported" });
    expect(await checkForDesktopUpdate(updater({ check: async () => null }))).toEqual({
      kind: "upToDate",
      currentVersion: "0.1.13",
    });
    const available = await checkForDesktopUpdate(updater());
    expect(available).toMatchObject({ kind: "available", version: "0.2.0", currentVersion: "0.1.13" });
  });

  it("install reports progress, then relaunches; a failed install does not relaunch", async () => {
    const relaunch = vi.fn(async () => null);
    const result = await checkForDesktopUpdate(
      updater({
        relaunch,
        downloadAndInstall: async (on) => {
          on({ event: "Started", contentLength: 10 });
          on({ event: "Progress", chunkLength: 10 });
          on({ event: "Finished" });
        },
      }),
    );
    const seen: (number | null)[] = [];
    if (result.kind !== "available") throw new Error(result.kind);
    await result.install((p) => seen.push(p));
    expect(seen).toEqual([0, 100, 100]);
    expect(relaunch).toHaveBeenCalledTimes(1);

    const refused = await checkForDesktopUpdate(
      updater({ relaunch, downloadAndInstall: () => Promise.reject(new Error("signature does not verify")) }),
    );
    if (refused.kind !== "available") throw new Error(refused.kind);
    await expect(refused.install()).rejects.toThrow("signature does not verify");
    expect(relaunch).toHaveBeenCalledTimes(1);
  });

  it("a feed that is not JSON gives the deployment hint", async () => {
    const result = await checkForDesktopUpdate(
      updater({ check: () => Promise.reject(new Error("error decoding response body: expected value at line 1")) }),
    );
    expect(result.kind).toBe("error");
    if (result.kind !== "error") return;
    expect(result.message).toMatch(/^error decoding response body/);
    expect(result.message).toMatch(/\n\nThe update server returned non-JSON \(often the website HTML\)\. Deploy so \S+ returns JSON \(not HTML\), then try again\.$/);
    expect(updateErrorMessage("connection refused")).toBe("connection refused");
  });
});

describe("describeUpdateCheck", () => {
  it("words each result", async () => {
    expect(describeUpdateCheck({ kind: "unsupported" })).toBeNull();
    expect(describeUpdateCheck({ kind: "upToDate", currentVersion: "0.1.13" })).toEqual({
      kind: "success",
      title: "You're on 0.1.13 — up to date.",
    });
    expect(describeUpdateCheck({ kind: "error", message: "offline" })).toEqual({
      kind: "error",
      title: "Update check failed: offline",
    });
    const available = await checkForDesktopUpdate(updater());
    expect(describeUpdateCheck(available)).toMatchObject({
      kind: "available",
      title: "Tindral 0.2.0 is available",
      description: "Faster sync",
    });
  });
});

describe("getAppVersionInfo", () => {
  it("asks the host, and falls back to the build's own values", async () => {
    const info = async () => ({ name: "Tindral", version: "0.1.13", identifier: "com.tindral.desktop", runtimeVersion: "2.50.6" });
    expect(await getAppVersionInfo(true, info)).toEqual({
      name: "Tindral",
      version: "0.1.13",
      platform: "desktop",
      identifier: "com.tindral.desktop",
      runtimeVersion: "2.50.6",
    });
    expect(await getAppVersionInfo(true, () => Promise.reject(new Error("x")))).toEqual({
      name: "Tindral",
      version: "0.1.13",
      platform: "desktop",
      identifier: "com.tindral.desktop",
      runtimeVersion: null,
    });
    expect((await getAppVersionInfo(false, info)).platform).toBe("web");
  });
});
