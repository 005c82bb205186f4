// @vitest-environment jsdom
// jsdom has no WebGL: the dial must leave its 3D layer out and still work.
import { afterEach, expect, it, vi } from "vitest";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { ActionPuck } from "./ActionPuck";
import { ThemeProvider } from "../../context/ThemeContext";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
window.matchMedia ??= ((media: string) => ({
  matches: false,
  media,
  addEventListener() {},
  removeEventListener() {},
  addListener() {},
  removeListener() {},
})) as unknown as typeof window.matchMedia;

const mounted: ReturnType<typeof createRoot>[] = [];
afterEach(() => {
  vi.restoreAllMocks();
  for (const root of mounted.splice(0)) act(() => root.unmount());
});

function mountPuck() {
  const el = document.createElement("div");
  document.body.append(el);
  const root = createRoot(el);
  const actions: string[] = [];
  let closes = 0;
  const render = (open: boolean, origin: { x: number; y: number } | null = null) =>
    act(() =>
      root.render(
        <ThemeProvider>
          <ActionPuck
            isOpen={open}
            holdSession={!!origin}
            origin={origin}
            unavailable={new Set(["read"] as const)}
            onAction={(a) => actions.push(a)}
            onClose={() => closes++}
          />
        </ThemeProvider>,
      ),
    );
  mounted.push(root);
  return { render, actions, closes: () => closes };
}

// The newest dial: a closed one may still be springing out.
const hub = () => [...document.querySelectorAll(".tdl-puck-hub")].at(-1)?.getAttribute("aria-label");
const fire = (event: Event) => act(() => void window.dispatchEvent(event));
const key = (k: string) => fire(new KeyboardEvent("keydown", { key: k }));

it("runs the picked action once by key, skipping one that is not available", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const puck = mountPuck();
  await puck.render(true);
  expect(hub()).toBe("Run: Search");
  await key("ArrowRight");
  await key("ArrowRight");
  await key("Enter");
  expect(puck.actions).toEqual([]);
  await key("ArrowLeft");
  expect(hub()).toBe("Run: Insights");
  await key("Enter");
  await key("Enter");
  expect(puck.actions).toEqual(["ai"]);
  expect(puck.closes()).toBe(1);
  // The 3D layer loads, finds no WebGL and leaves itself out.
  await vi.waitFor(() => expect(document.querySelector(".tdl-puck-scene")).toBeNull(), { timeout: 10000 });
  await puck.render(false);
});

it("runs the section under a held press on its release, and only after 180 ms", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const t0 = performance.now();
  const now = vi.spyOn(performance, "now").mockReturnValue(t0);
  const puck = mountPuck();
  await puck.render(true, { x: 500, y: 400 });
  const towards = (degrees: number, d: number) =>
    new MouseEvent("pointermove", {
      clientX: 500 + d * Math.cos((degrees * Math.PI) / 180),
      clientY: 400 + d * Math.sin((degrees * Math.PI) / 180),
    });
  // Print's middle, 55 px out: past the hub's edge in hold mode.
  await fire(towards(191, 55));
  expect(hub()).toBe("Run: Print");
  now.mockReturnValue(t0 + 120);
  await fire(new MouseEvent("pointerup"));
  expect(puck.actions).toEqual([]);
  // Hold mode has ended: the same spot is now inside the ring and selects nothing.
  await fire(towards(191, 55));
  expect(hub()).toBe("Run: Search");
  await puck.render(false);
  await act(() => new Promise((r) => setTimeout(r, 50)));

  now.mockReturnValue(t0 + 1000);
  await puck.render(true, { x: 500, y: 400 });
  await fire(towards(191, 55));
  now.mockReturnValue(t0 + 1300);
  await fire(new MouseEvent("pointerup"));
  await fire(new MouseEvent("pointerup"));
  expect(puck.actions).toEqual(["print"]);
});
