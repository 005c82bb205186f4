// @vitest-environment jsdom
import { expect, test, vi } from "vitest";
import { onHostLeave } from "./shell";

/** What the host's page script does before a quit: collects the work to wait for through the event. */
async function hostLeaves(): Promise<void> {
  const waits: Promise<unknown>[] = [];
  window.dispatchEvent(new CustomEvent("tindral-host-leave", { detail: { waitUntil: (w: Promise<unknown>) => waits.push(w) } }));
  await Promise.allSettled(waits);
}

test("the host waits for every leave hook; a failing one holds up nothing and a removed one is not run", async () => {
  const order: string[] = [];
  let finishSave = () => {};
  const offSave = onHostLeave(
    () =>
      new Promise<void>((resolve) => {
        finishSave = () => {
          order.push("saved");
          resolve();
        };
      }),
  );
  const offFailing = onHostLeave(() => Promise.reject(new Error("folder gone")));
  const removed = vi.fn();
  onHostLeave(removed)();
  const error = vi.spyOn(console, "error").mockImplementation(() => {});

  const leaving = hostLeaves().then(() => order.push("left"));
  await Promise.resolve();
  expect(order).toEqual([]);
  finishSave();
  await leaving;
  expect(order).toEqual(["saved", "left"]);
  expect(removed).not.toHaveBeenCalled();
  expect(error).toHaveBeenCalledOnce();

  offSave();
  offFailing();
  error.mockRestore();
});
