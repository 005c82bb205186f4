// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { PassphraseScreen } from "./PassphraseScreen";
import { RecoveryScreen } from "./RecoveryScreen";
import { mountEachTest } from "../../testing/mountEachTest";

const dom = mountEachTest();

const button = (text: string) =>
  [...dom.container.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement;
const click = (text: string) => act(async () => button(text).click());
function type(value: string) {
  const input = dom.container.querySelector("input") as HTMLInputElement;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const text = () => dom.container.textContent ?? "";

describe("PassphraseScreen", () => {
  it("unlocks only with a passphrase, shows the error on failure and clears it on typing", async () => {
    const onUnlock = vi.fn(async (p: string) => p === "right");
    act(() => dom.root.render(<PassphraseScreen onUnlock={onUnlock} onReset={vi.fn()} />));
    expect(text()).toContain("Unlock your notes");
    const input = dom.container.querySelector("input")!;
    expect([input.type, input.placeholder, input.getAttribute("aria-label"), document.activeElement === input]).toEqual([
      "password",
      "Your passphrase",
      "Passphrase",
      true,
    ]);
    expect(button("Unlock").disabled).toBe(true);

    type("wrong");
    await click("Unlock");
    expect(onUnlock).toHaveBeenCalledWith("wrong");
    expect(text()).toContain("That passphrase didn't work. Please try again.");
    expect(button("Unlock").disabled).toBe(false);

    type("wrong2");
    expect(text()).not.toContain("didn't work");
  });

  it("treats a failing unlock like a wrong passphrase", async () => {
    act(() => dom.root.render(<PassphraseScreen onUnlock={() => Promise.reject(new Error("net"))} onReset={vi.fn()} />));
    type("x");
    await click("Unlock");
    expect(text()).toContain("That passphrase didn't work. Please try again.");
  });

  it("offers the reset behind a warning, with a way back", async () => {
    const onReset = vi.fn();
    act(() => dom.root.render(<PassphraseScreen onUnlock={vi.fn()} onReset={onReset} />));
    await click("Forgot your passphrase?");
    expect(text()).toContain("Forgot it? Resetting permanently deletes these encrypted notes.");
    await click("Cancel");
    expect(button("Reset & start fresh")).toBeUndefined();
    await click("Forgot your passphrase?");
    await click("Reset & start fresh");
    expect(onReset).toHaveBeenCalledTimes(1);
  });
});

describe("RecoveryScreen", () => {
  it("retries, and resets only after the warning", async () => {
    const onRetry = vi.fn();
    const onReset = vi.fn();
    act(() => dom.root.render(<RecoveryScreen onReset={onReset} onRetry={onRetry} />));
    expect(text()).toContain("Couldn't open your notes");
    await click("Try again");
    expect(onRetry).toHaveBeenCalled();
    await click("Still stuck? Reset encryption");
    expect(text()).toContain("This permanently deletes any notes that can't be decrypted.");
    await click("Reset & start fresh");
    expect(onReset).toHaveBeenCalledTimes(1);
  });
});
