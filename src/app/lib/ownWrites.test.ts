import { describe, expect, it } from "vitest";
import { createStampRegistry, isOwnStamp, MAX_NOTES, MAX_STAMPS_PER_NOTE, recordPushedStamp } from "./ownWrites";

const stamp = (i: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, 0, i)).toISOString();

describe("own-write stamp registry", () => {
  it("ignores empty ids and stamps", () => {
    const r = createStampRegistry();
    r.recordPushedStamp("", stamp(1));
    r.recordPushedStamp("n", "");
    r.recordPushedStamp(undefined, null);
    expect([r.isOwnStamp("", stamp(1)), r.isOwnStamp("n", ""), r.isOwnStamp("n", stamp(1))]).toEqual([false, false, false]);
  });

  it("keeps one copy of a repeated stamp, so a repeat does not push older stamps out", () => {
    const r = createStampRegistry();
    r.recordPushedStamp("n", stamp(0));
    for (let i = 0; i < MAX_STAMPS_PER_NOTE + 5; i++) r.recordPushedStamp("n", stamp(1));
    expect(r.isOwnStamp("n", stamp(0))).toBe(true);
  });

  it("drops the oldest stamp when a note gets its 33rd distinct one", () => {
    const r = createStampRegistry();
    for (let i = 0; i <= MAX_STAMPS_PER_NOTE; i++) r.recordPushedStamp("n", stamp(i));
    expect(r.isOwnStamp("n", stamp(0))).toBe(false);
    expect(r.isOwnStamp("n", stamp(1))).toBe(true);
    expect(r.isOwnStamp("n", stamp(MAX_STAMPS_PER_NOTE))).toBe(true);
  });

  it("forgets the note tracked first when a 513th note arrives, not the one stamped last", () => {
    const r = createStampRegistry();
    for (let i = 0; i < MAX_NOTES; i++) r.recordPushedStamp(`n${i}`, stamp(1));
    r.recordPushedStamp("n0", stamp(2)); // more stamps do not make a note younger
    r.recordPushedStamp("new", stamp(1));
    expect(r.isOwnStamp("n0", stamp(2))).toBe(false);
    expect(r.isOwnStamp("n1", stamp(1))).toBe(true);
    expect(r.isOwnStamp("new", stamp(1))).toBe(true);
  });

  it("the window's registry answers for the stamps recorded into it", () => {
    recordPushedStamp("window-note", stamp(7));
    expect(isOwnStamp("window-note", stamp(7))).toBe(true);
    expect(isOwnStamp("window-note", stamp(8))).toBe(false);
  });
});
