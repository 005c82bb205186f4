// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import type { ConflictChoice } from "../../lib/conflicts";
import { mountEachTest } from "../../testing/mountEachTest";
import { ConflictMenu } from "./ConflictMenu";

const dom = mountEachTest();

describe("the card's conflict menu", () => {
  it.each([
    {
      kind: "device" as const,
      badge: "Local and cloud both changed — click to resolve",
      prompt: "Local and cloud both changed. Keep which one?",
      items: ["Keep mine (local)", "Keep cloud copy", "Keep both"],
    },
    {
      kind: "editor" as const,
      badge: "This app and another editor both changed the note — click to resolve",
      prompt: "This app and another editor both changed the note. Keep which one?",
      items: ["Keep mine (this app)", "Keep file's version", "Keep both"],
    },
  ])("names where the other version comes from ($kind) and hands the choice on", async ({ kind, badge, prompt, items }) => {
    const chosen: ConflictChoice[] = [];
    act(() => dom.root.render(<ConflictMenu hasConflict kind={kind} onResolve={(c) => void chosen.push(c)} />));
    const badgeButton = dom.container.querySelector<HTMLButtonElement>(".tdl-card-badge")!;
    expect(badgeButton.title).toBe(badge);
    act(() => badgeButton.click());
    const menu = dom.container.querySelector("[role=menu]")!;
    expect(menu.querySelector("p")?.textContent).toBe(prompt);
    const entries = [...menu.querySelectorAll<HTMLButtonElement>("[role=menuitem]")];
    expect(entries.map((b) => b.textContent)).toEqual(items);
    await act(async () => entries[1].click());
    expect(chosen).toEqual(["theirs"]);
  });
});
