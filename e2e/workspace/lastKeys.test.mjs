// The note page's last keystrokes in headless Chromium against the real notes
// service: a reload right after typing loses nothing, keys after Enter in a
// new note's title go to the body, and keys for overlays the page does not
// show leave no hidden state behind.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { dismissIntro, openDevice, signedInVaultRecords, signIn, startWorkspaceService } from "./session.mjs";

const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };

describe("the note page's last keystrokes", () => {
  let service, laptop, page;
  before(async () => {
    service = await startWorkspaceService([ADA]);
    laptop = await openDevice(service);
    page = await laptop.page();
    await signIn(page, service, ADA);
    await dismissIntro(page, "Start with the list");
    await page.locator("[data-note-card]").first().waitFor();
  });
  after(async () => {
    await laptop?.close();
    await service?.stop();
  });

  let editorIntroSeen = false;
  async function newNote() {
    await page.getByRole("button", { name: "New note" }).click();
    await page.locator(".ProseMirror").waitFor();
    if (!editorIntroSeen) {
      await dismissIntro(page, "Begin writing");
      editorIntroSeen = true;
    }
  }

  async function backToList() {
    await page.keyboard.press("Escape");
    await page.waitForURL(`${service.origin}/home`);
    await page.locator(".tdl-workspace-editor").waitFor({ state: "detached" });
  }

  /** The vault records of the signed-in user whose body holds `text`. */
  const vaultBodiesWith = async (text) =>
    (await signedInVaultRecords(page)).filter((r) => r.content.includes(text)).map((r) => r.content);

  test("a reload 150 ms after the last key keeps it: on the page, in the vault, and on the service for another device", async () => {
    await newNote();
    await page.locator(".ProseMirror").click();
    await page.keyboard.type("Harbour log");
    await page.waitForTimeout(800); // the first words are saved after their pause
    await page.keyboard.type(" and the evening tides");
    await page.waitForTimeout(150);
    await page.reload();

    await page.locator(".ProseMirror", { hasText: "Harbour log and the evening tides" }).waitFor({ timeout: 20000 });
    const deadline = Date.now() + 20000;
    while ((await vaultBodiesWith("and the evening tides")).length === 0) {
      assert.ok(Date.now() < deadline, "the vault holds the last keystrokes");
      await page.waitForTimeout(200);
    }
    await backToList();
    await page.locator(".tdl-card-title", { hasText: "Harbour log and the evening tides" }).waitFor();

    const phone = await openDevice(service);
    try {
      const other = await phone.page();
      await signIn(other, service, ADA);
      await dismissIntro(other, "Start with the list");
      await other.locator(".tdl-card-title", { hasText: "Harbour log and the evening tides" }).waitFor({ timeout: 20000 });
    } finally {
      await phone.close();
    }
  });

  test("every key after Enter in a new note's title goes into the body", async () => {
    await newNote();
    const title = page.getByRole("textbox", { name: "Title" });
    await title.waitFor();
    assert.ok(await title.evaluate((el) => el === document.activeElement), "a new note starts in its title");
    await page.keyboard.type("Arrow test");
    await page.keyboard.press("Enter");
    await page.keyboard.type("if the arrow flies");
    await page.locator(".ProseMirror", { hasText: "if the arrow flies" }).waitFor();
    assert.equal(await title.inputValue(), "Arrow test");
    await backToList();
    await page.locator(".tdl-card-title", { hasText: "Arrow test" }).waitFor();
  });

  test("right click, Ctrl+/ and Ctrl+P leave no hidden overlay: Escape closes what shows, the next goes back to the list", async () => {
    const gestures = [
      ["right click", () => page.locator(".ProseMirror").click({ button: "right" }), "puck"],
      ["Ctrl+/", () => page.keyboard.press("Control+/"), "puck"],
      ["Ctrl+P", () => page.keyboard.press("Control+p"), ""],
    ];
    const openOverlays = () => page.locator(".tdl-note-page").getAttribute("data-open-overlays");
    for (const [name, gesture, shown] of gestures) {
      await page.locator("[data-note-card]", { hasText: "Arrow test" }).click();
      await page.locator(".ProseMirror").click();
      await gesture();
      assert.equal(await openOverlays(), shown, name);
      if (shown) {
        await page.keyboard.press("Escape");
        assert.equal(await openOverlays(), "", name);
      }
      await page.keyboard.press("Escape");
      await page.waitForURL(`${service.origin}/home`, { timeout: 5000 });
      await page.locator(".tdl-workspace-editor").waitFor({ state: "detached" });
    }
  });

  test("the page's hint line names only what the page offers, in this platform's keys", async () => {
    await page.locator("[data-note-card]", { hasText: "Arrow test" }).click();
    const hint = await page.locator(".tdl-note-hint").innerText();
    assert.doesNotMatch(hint, /⌘/);
    assert.match(hint, /Ctrl\+\/\s*actions/);
    assert.match(hint, /ESC\s*back/);
    await backToList();
  });

  test("keys typed just before the tab goes to the list reach the card and the service without the note being opened", async () => {
    await newNote();
    await page.locator(".ProseMirror").click();
    await page.keyboard.type("Lighthouse notes");
    await page.waitForTimeout(800); // the first words are saved after their pause
    await page.keyboard.type(" and the keepers lamp");
    await page.waitForTimeout(150);
    await page.goto(`${service.origin}/home`);

    await page.locator(".tdl-card-title", { hasText: "Lighthouse notes and the keepers lamp" }).waitFor({ timeout: 20000 });
    assert.equal(await page.locator(".tdl-workspace-editor").count(), 0, "the note was not opened");

    const phone = await openDevice(service);
    try {
      const other = await phone.page();
      await signIn(other, service, ADA);
      await dismissIntro(other, "Start with the list");
      await other.locator(".tdl-card-title", { hasText: "Lighthouse notes and the keepers lamp" }).waitFor({ timeout: 20000 });
    } finally {
      await phone.close();
    }
  });
});
