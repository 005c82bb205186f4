import { expect, it } from "vitest";
import { introContent, splitKeycaps } from "./introContent";

const everyCard = (["list", "editor"] as const).flatMap((screen) => [introContent(screen, true), introContent(screen, false)]);

it("draws every keycap of every section, and only those, on a Mac and elsewhere", () => {
  for (const card of everyCard) {
    for (const section of card.sections) {
      const keys = splitKeycaps(section.text, section.keycaps).filter((p) => p.key).map((p) => p.text);
      expect(keys).toEqual(section.keycaps);
    }
  }
});

it("keeps the text around the keycaps as it is", () => {
  const section = introContent("editor", true).sections[2];
  expect(splitKeycaps(section.text, section.keycaps).map((p) => p.text).join("")).toBe(section.text);
});

it("names this app, and speaks of the command key only on a Mac", () => {
  expect(introContent("list", false).title).toBe("Welcome to Tindral");
  const words = (mac: boolean) => (["list", "editor"] as const).map((s) => JSON.stringify(introContent(s, mac))).join(" ");
  expect(words(false)).not.toContain("⌘");
  expect(words(true)).toContain("⌘N or Ctrl N");
  expect(introContent("list", false).sections[0].text).toBe("Use Ctrl N to start a note from anywhere in the product.");
});
