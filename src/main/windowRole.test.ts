import { describe, expect, it } from "vitest";
import { decideWindowRole } from "./windowRole";

describe("decideWindowRole", () => {
  const noHost = (): string | null => {
    throw new Error("no host");
  };
  it.each<[boolean, () => string | null, string]>([
    [true, () => "capture", "capture"],
    [true, () => "main", "main"],
    [true, () => null, "main"],
    [false, () => "capture", "main"],
    [true, noHost, "main"],
  ])("desktop=%s label → %s", (isDesktop, readLabel, role) => {
    expect(decideWindowRole(isDesktop, readLabel)).toBe(role);
  });
});
