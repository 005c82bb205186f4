import { expect, it } from "vitest";
import { INTRO_CONTENT, splitKeycaps } from "./introContent";

it("draws every keycap of every section, and only those", () => {
  for (const variant of Object.values(INTRO_CONTENT)) {
    for (const section of variant.sections) {
      const keys = splitKeycaps(section.text, section.keycaps).filter((p) => p.key).map((p) => p.text);
      expect(keys).toEqual(section.keycaps);
    }
  }
});

it("keeps the text around the keycaps as it is", () => {
  const section = INTRO_CONTENT.editor.sections[2];
  expect(splitKeycaps(section.text, section.keycaps).map((p) => p.text).join("")).toBe(section.text);
});
