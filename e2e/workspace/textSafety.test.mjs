// What the user wrote is what the library shows and what the sync line
// counts: titles and previews read the text, not its markdown escapes, and a
// write the service already holds is not counted as still to send.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { cards, dismissIntro, openDevice, signIn, startWorkspaceService } from "./session.mjs";

const GRACE = { email: "grace@example.com", password: "correct horse battery", name: "Grace Hopper" };
const LINE = "Plan [draft] for Q3 <v2> & co_op";

describe("text safety in the library", () => {
  let service, laptop, page;
  before(async () => {
    service = await startWorkspaceService([GRACE]);
    laptop = await openDevice(service);
    page = await laptop.page();
  });
  after(async () => {
    await laptop?.close();
    await service?.stop();
  });

  const syncLine = () => page.locator(".tdl-sync-line");
  /** Waits until the sync line reads `text` (the count of things to send agrees with the service). */
  const syncLineReads = (text) => page.locator(".tdl-sync-line", { hasText: text }).waitFor({ timeout: 20000 });

  test("a new account's welcome note is not counted as still to sync", async () => {
    await signIn(page, service, GRACE);
    await dismissIntro(page, "Start with the list");
    await cards(page).first().waitFor();
    await syncLineReads("Synced · 1 note");
    assert.doesNotMatch(await syncLine().innerText(), /to sync/);
  });

  test("a first line with brackets, angle brackets, an ampersand and an underscore titles the card as typed", async () => {
    await page.getByRole("button", { name: "New note" }).click();
    await page.locator(".ProseMirror").waitFor();
    await dismissIntro(page, "Begin writing");
    await page.locator(".ProseMirror").click();
    await page.keyboard.type(LINE);
    await page.keyboard.press("Enter");
    await page.keyboard.type("Second line & more");
    await page.keyboard.press("Escape");
    await page.waitForURL(`${service.origin}/home`);

    for (const when of ["on the list", "after a reload"]) {
      if (when === "after a reload") await page.reload();
      const card = cards(page).filter({ has: page.locator(".tdl-card-title", { hasText: "Plan" }) });
      await card.waitFor();
      assert.equal(await card.locator(".tdl-card-title").innerText(), LINE, `title ${when}`);
      assert.equal(await card.locator(".tdl-card-preview").innerText(), `${LINE} Second line & more`, `preview ${when}`);
    }
    await syncLineReads("Synced · 2 notes");
    // E2E_SCREENSHOT_DIR=DIR keeps a picture of the list.
    if (process.env.E2E_SCREENSHOT_DIR) await page.screenshot({ path: `${process.env.E2E_SCREENSHOT_DIR}/text-safety-cards.png` });
  });

  test("a note moved to the trash is not counted as still to sync once the service took it", async () => {
    const card = cards(page).filter({ hasText: "Second line" });
    const from = await card.boundingBox();
    const bin = await page.getByRole("button", { name: /^Trash/ }).boundingBox();
    await page.mouse.move(from.x + 40, from.y + 40);
    await page.mouse.down();
    await page.mouse.move(from.x + 20, from.y + 60, { steps: 4 });
    await page.mouse.move(bin.x + bin.width / 2, bin.y + bin.height / 2, { steps: 12 });
    await page.mouse.up();
    await page.getByText("Note moved to trash").waitFor();
    await card.waitFor({ state: "detached" });
    const trashedOnService = async () => (await laptop.serverRows()).filter((r) => r.trashed).length === 1;
    const giveUpAt = Date.now() + 30000;
    while (!(await trashedOnService())) {
      assert.ok(Date.now() < giveUpAt, "the service never took the trash");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    // The sync cycle the trash starts may still be sending the same note when the
    // trash's own answer lands, so the line settles once both answers are in.
    await page.waitForFunction(
      () => document.querySelector(".tdl-sync-line")?.textContent?.includes("Synced · 1 note"),
      null,
      { timeout: 45000, polling: 100 },
    );
  });
});
