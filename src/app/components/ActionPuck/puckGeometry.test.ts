import { describe, expect, it } from "vitest";
import { dialCorner, sectionAtPoint, sectionMiddle, tiltAfterPointer, towardsShorter, puckSections } from "./puckGeometry";

const VIEW = { width: 1200, height: 800 };
const at = (angle: number, d: number): [number, number] => [
  d * Math.cos((angle * Math.PI) / 180),
  d * Math.sin((angle * Math.PI) / 180),
];

describe("the puck's dial", () => {
  it.each([
    ["near the top-left corner", { x: 5, y: 5 }, { left: 12, top: 12 }],
    ["near the bottom-right corner", { x: 1195, y: 795 }, { left: 1200 - 12 - 224, top: 800 - 12 - 224 }],
    ["in open space", { x: 600, y: 300 }, { left: 488, top: 188 }],
    ["without an origin", null, { left: 488, top: 288 }],
  ])("sits %s", (_name, origin, corner) => {
    expect(dialCorner(origin, VIEW)).toEqual(corner);
  });

  it("lays the sections clockwise from 291 degrees, the last one ending where the first begins", () => {
    expect(sectionMiddle(0)).toBe(311);
    expect(sectionMiddle(1)).toBe(351);
    expect(sectionMiddle(2)).toBe(31);
    expect(sectionMiddle(8)).toBe(271);
  });

  it.each([
    ["click mode, 30 px out", 311, 30, false, null],
    ["click mode, on the ring", 311, 80, false, 0],
    ["click mode, just inside the hub edge", 0, 59, false, null],
    ["click mode, past 1.25 outer radius", 0, 141, false, null],
    ["hold mode, 50 px out", 190, 50, true, 6],
    ["hold mode, far away", 265, 600, true, 8],
    ["hold mode, inside 48 px", 190, 47, true, null],
    ["the edge between the last and first", 290.9, 80, false, 8],
    ["just past the first section's start", 291.1, 80, false, 0],
    ["straight right", 0, 80, false, 1],
    ["straight down (sound)", 100, 80, false, 4],
  ])("finds the section under the pointer: %s", (_name, angle, d, hold, section) => {
    expect(sectionAtPoint(...at(angle, d), hold)).toBe(section);
  });

  it.each([
    [350, 10, 370],
    [10, 350, -10],
    [311, 31, 391],
    [720, 0, 720],
    [-30, 180, -180],
  ])("turns from %s to %s along the shorter arc, landing at %s", (from, to, landed) => {
    expect(towardsShorter(from, to)).toBe(landed);
  });

  it("leans after the pointer, never beyond the greatest tilt", () => {
    expect(tiltAfterPointer(179.2, 0).y).toBeCloseTo(12.5);
    expect(tiltAfterPointer(-1000, 1000)).toEqual({ x: -12.5, y: -12.5 });
  });

  it("words the sections for the theme, the sound and restore mode", () => {
    const lit = puckSections({ dark: true, soundOn: true, restoreMode: false });
    const plain = puckSections({ dark: false, soundOn: false, restoreMode: true });
    expect(lit.map((s) => s.id)).toEqual(["search", "ai", "read", "theme", "sound", "download", "print", "delete", "typography"]);
    expect([lit[3].label, lit[4].label, lit[7].label]).toEqual(["Light mode", "Sound Off", "Delete"]);
    expect([plain[3].label, plain[4].label, plain[7].label, plain[7].id]).toEqual(["Dark mode", "Sound On", "Restore", "restore"]);
  });
});
