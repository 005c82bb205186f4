// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { startsWindowDrag } from "./dragRegion";

function page() {
  document.body.innerHTML = `
    <div id="strip" data-tdl-drag-region>
      <span id="plain">Title</span>
      <button id="btn">x</button>
      <div id="optout" data-no-window-drag><span id="inner">i</span></div>
    </div>
    <div id="outside"></div>`;
  return (id: string) => document.getElementById(id);
}

describe("startsWindowDrag", () => {
  it.each([
    ["strip", 0, true],
    ["plain", 0, true],
    ["strip", 1, false],
    ["strip", 2, false],
    ["btn", 0, false],
    ["inner", 0, false],
    ["outside", 0, false],
  ])("press on #%s with button %i → %s", (id, button, expected) => {
    const byId = page();
    expect(startsWindowDrag(button, byId(id))).toBe(expected);
  });
});
