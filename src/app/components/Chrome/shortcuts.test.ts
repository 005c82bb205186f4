import { describe, expect, it } from "vitest";
import { commandKeyLabel, opensCheatSheet, shortcutSections } from "./shortcuts";

const key = (k: string, mods: { metaKey?: boolean; ctrlKey?: boolean } = {}) => ({ key: k, metaKey: false, ctrlKey: false, ...mods });

describe("cheat sheet", () => {
  it.each([
    ["? on the page", key("?"), { tagName: "DIV" }, true],
    ["? with no target", key("?"), null, true],
    ["? in an input", key("?"), { tagName: "INPUT" }, false],
    ["? in a text area", key("?"), { tagName: "textarea" }, false],
    ["? in the editor", key("?"), { tagName: "DIV", isContentEditable: true }, false],
    ["⌘?", key("?", { metaKey: true }), { tagName: "DIV" }, false],
    ["Ctrl ?", key("?", { ctrlKey: true }), { tagName: "DIV" }, false],
    ["/", key("/"), { tagName: "DIV" }, false],
  ])("%s opens it: %s", (_, event, target, opens) => {
    expect(opensCheatSheet(event, target)).toBe(opens);
  });

  it("names the command key by platform and lists the app section only in the desktop build", () => {
    expect(["MacIntel", "iPhone", "iPad", "Linux x86_64", "Win32"].map(commandKeyLabel)).toEqual(["⌘", "⌘", "⌘", "Ctrl", "Ctrl"]);
    const linux = shortcutSections("Linux x86_64", false);
    expect(linux.map((s) => s.title)).toEqual(["Everywhere", "Notes list", "Editor", "Focus reader"]);
    expect(linux[2].rows.find((r) => r.action === "Font size")?.keys).toBe("Ctrl +  ·  Ctrl −");
    expect(shortcutSections("MacIntel", true).at(-1)).toEqual({
      title: "Mac app",
      rows: [{ keys: "⌘ ⇧ Space", action: "Quick Jot from anywhere" }],
    });
    expect(shortcutSections("Linux x86_64", true).at(-1)).toEqual({
      title: "Desktop app",
      rows: [{ keys: "Ctrl ⇧ Space", action: "Quick Jot from anywhere" }],
    });
  });
});
