// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createScrollTicker, isTypingKey, scrollPercent } from "./pageSounds";

function target(kind: "editable" | "input" | "textarea" | "button"): HTMLElement {
  if (kind === "editable") {
    const div = document.createElement("div");
    div.contentEditable = "true";
    document.body.append(div);
    // jsdom does not compute isContentEditable
    Object.defineProperty(div, "isContentEditable", { value: true });
    return div;
  }
  return document.createElement(kind);
}

describe("typing sounds", () => {
  const press = (key: string, over: Partial<KeyboardEvent> = {}, on = target("editable")) =>
    isTypingKey({ key, repeat: false, ctrlKey: false, metaKey: false, altKey: false, target: on, ...over });

  it.each([
    ["a letter", "a", {}, "editable", true],
    ["Enter", "Enter", {}, "editable", true],
    ["a space in a text field", " ", {}, "input", true],
    ["an emoji", "😀", {}, "textarea", true],
    ["Backspace", "Backspace", {}, "editable", false],
    ["an arrow", "ArrowLeft", {}, "editable", false],
    ["a repeat", "a", { repeat: true }, "editable", false],
    ["Ctrl+S", "s", { ctrlKey: true }, "editable", false],
    ["Alt+e", "e", { altKey: true }, "editable", false],
    ["a letter on a button", "a", {}, "button", false],
  ] as const)("%s", (_name, key, over, on, plays) => {
    expect(press(key, over, target(on))).toBe(plays);
  });
});

describe("scroll ticks", () => {
  it("ticks once per 60 px while the user scrolls, and never for the program's own scrolling", () => {
    let t = 0;
    const ticker = createScrollTicker(() => t);
    ticker.manualInput();
    const ticks = [30, 61, 100, 122, 200].map((y) => ticker.scrolled(y));
    expect(ticks).toEqual([false, true, false, true, true]);
    t = 251;
    expect(ticker.scrolled(400)).toBe(false);
    // the tick point still moved, so a new wheel turn counts from there
    ticker.manualInput();
    expect(ticker.scrolled(450)).toBe(false);
    expect(ticker.scrolled(461)).toBe(true);
  });

  it("reports how far the body is scrolled", () => {
    expect(scrollPercent({ scrollTop: 250, scrollHeight: 1500, clientHeight: 1000 })).toBe(50);
    expect(scrollPercent({ scrollTop: 0, scrollHeight: 800, clientHeight: 1000 })).toBe(0);
  });
});
