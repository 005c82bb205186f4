// A conflict made by a second device, through the pages only: the laptop edits a note while it
// is offline, the phone changes the same note on the service, and when the laptop comes back the
// open note shows the conflict card after the quiet period. Each of its three choices does what
// it says, as seen again from the phone.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { cards, dismissIntro, openDevice, signIn, startWorkspaceService } from "./session.mjs";

const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };
const CARD = "This note changed on another device";

describe("a conflict with a second device", () => {
  let service, laptop, phone, mine, theirs;
  before(async () => {
    service = await startWorkspaceService([ADA]);
    laptop = await openDevice(service);
    phone = await openDevice(service);
    mine = await laptop.page();
    theirs = await phone.page();
    for (const page of [mine, theirs]) {
      await signIn(page, service, ADA);
      await dismissIntro(page, "Start with the list");
      await cards(page).first().waitFor();
    }
  });
  after(async () => {
    await laptop?.close();
    await phone?.close();
    await service?.stop();
  });

  const editorIntroSeen = new WeakSet();
  async function openCard(page, title) {
    await page.locator("[data-note-card]", { hasText: title }).first().click();
    await page.locator(".ProseMirror").waitFor();
    if (!editorIntroSeen.has(page)) {
      await dismissIntro(page, "Begin writing");
      editorIntroSeen.add(page);
    }
  }

  async function appendToBody(page, text) {
    await page.locator(".ProseMirror").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(text);
  }

  async function backToList(page) {
    await page.keyboard.press("Escape");
    await page.waitForURL(`${service.origin}/home`);
    await page.locator(".tdl-workspace-editor").waitFor({ state: "detached" });
  }

  /** Reloads the phone until one of its cards shows `text`. */
  async function phoneSees(text) {
    const card = theirs.locator("[data-note-card]", { hasText: text }).first();
    for (let attempt = 0; attempt < 10; attempt++) {
      await theirs.reload();
      await cards(theirs).first().waitFor();
      if (await card.isVisible()) return;
      await theirs.waitForTimeout(500);
    }
    await card.waitFor({ timeout: 1 });
  }

  /** The laptop writes a new note, which the phone then lists with `seen` in it. */
  async function laptopWritesNote(text, seen) {
    await mine.getByRole("button", { name: "New note" }).click();
    await mine.locator(".ProseMirror").waitFor();
    if (!editorIntroSeen.has(mine)) {
      await dismissIntro(mine, "Begin writing");
      editorIntroSeen.add(mine);
    }
    await mine.locator(".ProseMirror").click();
    await mine.keyboard.type(text);
    await backToList(mine);
    await phoneSees(seen);
  }

  // The laptop writes `title` with `local`; the phone changes it to `cloud`; the laptop's open
  // note then shows the conflict card.
  async function makeConflict(title, local, cloud) {
    await laptopWritesNote(`${title}\nFirst draft`, "first draft");

    await openCard(mine, title);
    await mine.context().setOffline(true);
    await appendToBody(mine, local);
    await mine.waitForTimeout(1000); // saved on the laptop, the send waits for the network

    await openCard(theirs, title);
    await appendToBody(theirs, cloud);
    await theirs.waitForTimeout(1000);
    await backToList(theirs);

    await mine.context().setOffline(false);
    await mine.getByText(CARD).waitFor({ timeout: 20000 });
    assert.match(await mine.getByRole("alert").filter({ hasText: CARD }).innerText(), new RegExp(cloud));
  }

  /** The text the laptop's vault holds for the note whose text holds `part`. */
  const laptopVaultText = (part) =>
    mine.evaluate(
      (part) =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open("tindral-notes-vault", 1);
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const all = open.result.transaction("notes").objectStore("notes").getAll();
            all.onsuccess = () => resolve(all.result.find((n) => n.content.includes(part))?.content ?? null);
            all.onerror = () => reject(all.error);
          };
        }),
      part,
    );

  test("Keep mine sends the laptop's text over the cloud copy", async () => {
    await makeConflict("Harbour log", " laptop tide", " phone tide");
    await mine.getByRole("button", { name: "Keep mine" }).click();
    await mine.getByText("Kept your version").waitFor();
    await mine.getByText(CARD).waitFor({ state: "detached" });
    assert.match(await mine.locator(".ProseMirror").innerText(), /First draft laptop tide/);
    await backToList(mine);
    await phoneSees("first draft laptop tide");
    assert.equal(await theirs.locator("[data-note-card]", { hasText: "phone tide" }).count(), 0);
    await mine.reload();
    await mine.locator("[data-note-card]", { hasText: "laptop tide" }).waitFor();
    assert.equal(await mine.locator(".tdl-sync-line", { hasText: /conflict/i }).count(), 0);
  });

  test("Keep cloud replaces the laptop's text with the phone's", async () => {
    await makeConflict("Ferry times", " laptop schedule", " phone schedule");
    await mine.getByRole("button", { name: "Keep cloud" }).click();
    await mine.getByText("Kept cloud version").waitFor();
    await mine.getByText(CARD).waitFor({ state: "detached" });
    await mine.locator(".ProseMirror", { hasText: "phone schedule" }).waitFor();
    assert.doesNotMatch(await mine.locator(".ProseMirror").innerText(), /laptop schedule/);
    await backToList(mine);
    await phoneSees("phone schedule");
    assert.equal(await theirs.locator("[data-note-card]", { hasText: "laptop schedule" }).count(), 0);
  });

  test("Keep both keeps the laptop's note and opens the cloud text as a new note", async () => {
    await makeConflict("Lighthouse", " laptop beam", " phone beam");
    const before = await theirs.locator("[data-note-card]").count();
    await mine.getByRole("button", { name: "Keep both" }).click();
    await mine.getByText("Kept both — cloud version saved as a new note").waitFor();
    await mine.locator(".ProseMirror", { hasText: "phone beam" }).waitFor();
    await mine.waitForFunction(() => document.querySelectorAll(".tdl-workspace-editor").length === 1);
    assert.match(await mine.getByLabel("Title").inputValue(), /^Lighthouse \(conflict (\d{1,2} \w{3,4}|\w{3,4} \d{1,2})\)$/);
    await backToList(mine);
    await mine.locator("[data-note-card]", { hasText: "laptop beam" }).waitFor();

    await theirs.reload();
    await theirs.locator("[data-note-card]", { hasText: "laptop beam" }).waitFor();
    await theirs.locator("[data-note-card]", { hasText: "(conflict" }).waitFor();
    assert.equal(await theirs.locator("[data-note-card]").count(), before + 1);
  });

  test("typing into a note left open while the phone changed it shows the card, and the phone's text stays", async () => {
    await laptopWritesNote("Tide chart\nLow water at six", "low water at six");

    await openCard(mine, "Tide chart");
    await openCard(theirs, "Tide chart");
    await appendToBody(theirs, " phone correction");
    await theirs.waitForTimeout(1000);
    await backToList(theirs);

    // The laptop's next sync takes the phone's text into its vault while the note stays open.
    await mine.evaluate(() => window.dispatchEvent(new Event("force-sync")));
    const deadline = Date.now() + 20000;
    while (!(await laptopVaultText("Low water at six"))?.includes("phone correction")) {
      assert.ok(Date.now() < deadline, "the laptop pulled the phone's text");
      await mine.waitForTimeout(250);
    }
    assert.doesNotMatch(await mine.locator(".ProseMirror").innerText(), /phone correction/);

    await appendToBody(mine, " laptop remark");
    await mine.getByText(CARD).waitFor({ timeout: 20000 });
    assert.match(await mine.getByRole("alert").filter({ hasText: CARD }).innerText(), /phone correction/);
    await phoneSees("phone correction");
    assert.equal(await theirs.locator("[data-note-card]", { hasText: "laptop remark" }).count(), 0);

    await mine.getByRole("button", { name: "Keep both" }).click();
    await mine.getByText("Kept both — cloud version saved as a new note").waitFor();
    // The cloud text opens as the new note once the laptop's note has left.
    await mine.waitForFunction(() => {
      const editors = document.querySelectorAll(".tdl-workspace-editor");
      return editors.length === 1 && !editors[0].inert && /phone correction/.test(editors[0].innerText) && !/laptop remark/.test(editors[0].innerText);
    });
    await backToList(mine);
    await phoneSees("laptop remark");
  });
});
