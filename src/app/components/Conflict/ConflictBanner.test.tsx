// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { ConflictBanner } from "./ConflictBanner";
import { conflictPreview, conflictTime } from "./conflictText";
import { mountEachTest } from "../../testing/mountEachTest";
import { asDirtyLocal, vaultToUiNote } from "../../lib/vaultRecords";

const dom = mountEachTest();

describe("conflict card text", () => {
  it.each([
    ["  two\n\n words\t here ", "two words here"],
    [" \n ", "(empty)"],
    ["x".repeat(170), `${"x".repeat(160)}…`],
  ])("preview of %j", (text, preview) => {
    expect(conflictPreview(text)).toBe(preview);
  });

  it("formats times in the locale and leaves a non-date as it is", () => {
    expect(conflictTime("2026-03-03T09:05:00.000Z", "en-GB")).toMatch(/3 Mar.*\d{1,2}:05/);
    expect(conflictTime("yesterday", "en-GB")).toBe("yesterday");
  });
});

describe("ConflictBanner", () => {
  const server = { id: "n", title: "", content: "cloud text", category: "c", updatedAt: "2026-03-03T09:05:00.000Z" };

  it("shows both versions and disables every choice while one runs", async () => {
    let finish: () => void = () => {};
    const chosen: string[] = [];
    act(() =>
      dom.root.render(
        <ConflictBanner
          note={{ title: "Mine", content: "local text", updatedAt: "2026-03-03T09:00:00.000Z" }}
          server={server}
          locale="en-GB"
          onResolve={(choice) => {
            chosen.push(choice);
            return new Promise<void>((r) => (finish = r));
          }}
        />,
      ),
    );
    expect(dom.container.querySelector("[role=alert]")?.textContent).toContain("This note changed on another device");
    expect(dom.container.textContent).toContain("Untitled");
    expect(dom.container.textContent).toContain("cloud text");
    const buttons = () => [...dom.container.querySelectorAll("button")];
    expect(buttons().map((b) => [b.textContent, b.title])).toEqual([
      ["Keep mine", "Push your local version to the cloud"],
      ["Keep cloud", "Replace your local copy with the cloud version"],
      ["Keep both", "Keep yours and save the cloud version as a new note"],
    ]);
    act(() => buttons()[1].click());
    expect(chosen).toEqual(["theirs"]);
    expect(buttons().map((b) => b.textContent)).toEqual(["Keep mine", "Working…", "Keep both"]);
    expect(buttons().every((b) => b.disabled)).toBe(true);
    await act(async () => finish());
    expect(buttons().map((b) => b.disabled)).toEqual([false, false, false]);
  });

  it.each([
    {
      origin: "the cloud",
      fromFile: undefined,
      heading: "This note changed on another device",
      label: "Cloud · ",
      choices: [
        ["Keep mine", "Push your local version to the cloud"],
        ["Keep cloud", "Replace your local copy with the cloud version"],
        ["Keep both", "Keep yours and save the cloud version as a new note"],
      ],
    },
    {
      origin: "the notes folder",
      fromFile: "Essay.md",
      heading: "This note changed in another editor",
      label: "File · ",
      choices: [
        ["Keep mine", "Write your version back to the file"],
        ["Keep file", "Replace your local copy with the file's version"],
        ["Keep both", "Keep yours and save the file's version as a new note"],
      ],
    },
  ])("names where the other version comes from: $origin", ({ fromFile, heading, label, choices }) => {
    // The copy as the editor gets it: the vault record made into the note the interface shows.
    const stamp = "2026-03-03T09:00:00.000Z";
    const record = asDirtyLocal({ id: "n", title: "Essay", content: "mine", category: "c", author: "Me", createdAt: stamp, updatedAt: stamp, trashed: false }, null);
    const copy = { ...server, author: "Me", createdAt: stamp, trashed: false, ...(fromFile ? { fromFile } : {}) };
    const shown = vaultToUiNote({ ...record, conflictServer: copy }).conflictServer!;
    act(() =>
      dom.root.render(<ConflictBanner note={{ ...record }} server={shown} locale="en-GB" onResolve={() => {}} />),
    );
    expect(dom.container.querySelector("h2")?.textContent).toBe(heading);
    const labels = [...dom.container.querySelectorAll(".tdl-conflict-label")].map((l) => l.textContent);
    expect(labels[0]).toMatch(/^Yours · /);
    expect(labels[1]).toMatch(new RegExp(`^${label}3 Mar`));
    expect([...dom.container.querySelectorAll("button")].map((b) => [b.textContent, b.title])).toEqual(choices);
  });
});
