import { describe, expect, it } from "vitest";
import { isoNow, newNoteId, randomSuffix } from "./note";

describe("note ids and stamps", () => {
  it("makes ids of the form note-<ms>-<six base-36 characters>", () => {
    expect(newNoteId(1700000000123)).toMatch(/^note-1700000000123-[0-9a-z]{6}$/);
  });

  it("keeps six characters even when the random number is short in base 36", () => {
    // 0.5 is "0.i" in base 36: one character, so more digits must be drawn.
    const values = [0.5, 0.25, 0.123456789];
    let i = 0;
    expect(randomSuffix(() => values[i++ % values.length])).toHaveLength(6);
  });

  it("writes stamps in the 24-character form that sorts as text", () => {
    const a = isoNow(Date.UTC(2026, 0, 2, 3, 4, 5, 6));
    expect(a).toBe("2026-01-02T03:04:05.006Z");
    expect(a.length).toBe(24);
    expect(isoNow(Date.UTC(2026, 0, 2, 3, 4, 5, 7)) > a).toBe(true);
  });
});
