import { describe, expect, it } from "vitest";
import { platformLabel } from "./AboutSettings";
import { updateButtonLabel } from "./DesktopUpdateButton";

describe("updateButtonLabel", () => {
  const update = { kind: "available", version: "0.2.0", currentVersion: "0.1.13", body: null, date: null, install: async () => {} } as const;
  it.each([
    [{ installing: false, percent: null, failed: false }, "Update to 0.2.0"],
    [{ installing: true, percent: null, failed: false }, "Updating…"],
    [{ installing: true, percent: 42, failed: false }, "Updating… 42%"],
    [{ installing: false, percent: null, failed: true }, "Update failed — retry"],
  ])("%j", (state, label) => expect(updateButtonLabel(update, state)).toBe(label));
});

describe("platformLabel", () => {
  it.each([
    [true, "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "macOS app"],
    [true, "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Windows app"],
    [true, "Mozilla/5.0 (X11; Linux x86_64)", "Desktop app"],
    [false, "Mozilla/5.0 (Macintosh)", "Web"],
  ])("%s %s", (desktop, ua, label) => expect(platformLabel(desktop, ua)).toBe(label));
});
