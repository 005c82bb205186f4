// The workspace in headless Chromium against the real notes service: the
// welcome note, writing and finding notes, trash, filters, deep links and
// the note page's Escape.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { cards, cardTitles, dismissIntro, openDevice, signIn, startWorkspaceService } from "./session.mjs";

const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };
const WELCOME = "Welcome to Tindral 👋";
const isEncrypted = (text) => typeof text === "string" && text.startsWith("enc:v1:");

describe("notes workspace", () => {
  let service, laptop, page;
  before(async () => {
    service = await startWorkspaceService([ADA]);
    laptop = await openDevice(service);
    page = await laptop.page();
  });
  after(async () => {
    await laptop?.close();
    await service?.stop();
  });

  let editorIntroSeen = false;
  async function newNote(text) {
    await page.getByRole("button", { name: "New note" }).click();
    await page.locator(".ProseMirror").waitFor();
    if (!editorIntroSeen) {
      await dismissIntro(page, "Begin writing");
      editorIntroSeen = true;
    }
    if (text) {
      await page.locator(".ProseMirror").click();
      await page.keyboard.type(text);
    }
  }

  async function backToList() {
    await page.keyboard.press("Escape");
    await page.waitForURL(`${service.origin}/home`);
    await page.locator(".tdl-workspace-editor").waitFor({ state: "detached" });
  }

  test("a first sign-in shows exactly one welcome note, also after a reload and on a second device", async () => {
    await signIn(page, service, ADA);
    await dismissIntro(page, "Start with the list");
    await page.locator(".tdl-card-title", { hasText: WELCOME }).waitFor();
    assert.deepEqual(await cardTitles(page), [WELCOME]);

    await page.reload();
    await page.locator(".tdl-card-title", { hasText: WELCOME }).waitFor();
    await page.waitForTimeout(500);
    assert.deepEqual(await cardTitles(page), [WELCOME]);
    assert.equal(await page.getByRole("dialog", { name: "Welcome to Tindral" }).count(), 0, "the list intro does not return");

    const rows = await laptop.serverRows();
    assert.equal(rows.length, 1);
    assert.ok(isEncrypted(rows[0].title) && isEncrypted(rows[0].content), "stored encrypted");

    const phone = await openDevice(service);
    try {
      const other = await phone.page();
      await signIn(other, service, ADA);
      await dismissIntro(other, "Start with the list");
      await other.locator(".tdl-card-title", { hasText: WELCOME }).waitFor();
      await other.waitForTimeout(800);
      assert.deepEqual(await cardTitles(other), [WELCOME]);
      assert.equal((await phone.serverRows()).length, 1, "the second device seeds none");
    } finally {
      await phone.close();
    }
  });

  test("a new note keeps what was typed, on the list, on the server and after a reload; an empty one vanishes", async () => {
    await newNote("Quiet harbour at dawn");
    await backToList();
    await page.getByText("Quiet harbour at dawn").first().waitFor();
    assert.ok((await cardTitles(page)).includes("Quiet harbour at dawn"));

    await page.reload();
    await page.locator("[data-note-card]", { hasText: "Quiet harbour at dawn" }).waitFor();
    await page.waitForFunction(async () => true);
    const rows = await laptop.serverRows();
    assert.equal(rows.length, 2);
    assert.ok(rows.every((r) => isEncrypted(r.content)));

    const before = await cards(page).count();
    await newNote("");
    await backToList();
    await page.waitForTimeout(400);
    assert.equal(await cards(page).count(), before);
    assert.equal((await laptop.serverRows()).length, 2);
  });

  test("search and the category filter narrow the list", async () => {
    await newNote("Zebra crossings of Lisbon");
    await backToList();
    const zebra = page.locator("[data-note-card]", { hasText: "Zebra crossings" });
    await zebra.waitFor();

    await zebra.getByRole("button", { name: /^Category:/ }).click();
    await page.getByRole("menuitemradio", { name: "Blogs" }).click();
    await zebra.getByText("Blogs").waitFor();
    await page.getByRole("navigation", { name: "Categories" }).getByRole("button", { name: "Blogs" }).click();
    await page.waitForTimeout(300);
    assert.deepEqual(await cardTitles(page), ["Zebra crossings of Lisbon"]);
    await page.getByRole("navigation", { name: "Categories" }).getByRole("button", { name: "Home" }).click();

    await page.getByPlaceholder("Search").fill("harbour");
    await page.waitForTimeout(200);
    assert.deepEqual(await cardTitles(page), ["Quiet harbour at dawn"]);
    await page.getByPlaceholder("Search").fill("no such words anywhere");
    await page.getByText("No notes match.").waitFor();
    assert.match(await page.locator(".tdl-sync-line").innerText(), /3 notes$/);
    await page.getByRole("button", { name: "Clear search" }).click();
    await page.waitForTimeout(200);
    assert.equal(await cards(page).count(), 3);
  });

  test("a card dragged onto Trash goes to the trash, and Undo brings it back", async () => {
    const card = page.locator("[data-note-card]", { hasText: "Zebra crossings" });
    const from = await card.boundingBox();
    const bin = await page.getByRole("button", { name: /^Trash/ }).boundingBox();
    await page.mouse.move(from.x + 40, from.y + 40);
    await page.mouse.down();
    await page.mouse.move(from.x + 20, from.y + 60, { steps: 4 });
    await page.mouse.move(bin.x + bin.width / 2, bin.y + bin.height / 2, { steps: 12 });
    await page.mouse.up();
    await page.getByText("Note moved to trash").waitFor();
    await card.waitFor({ state: "detached" });
    assert.equal(await page.locator(".tdl-trash-badge").innerText(), "1");

    await page.getByRole("button", { name: "Undo" }).click();
    await card.waitFor();
    await page.locator(".tdl-trash-badge").waitFor({ state: "detached" });
    await page.waitForTimeout(500);
    const row = (await laptop.serverRows()).find((r) => r.category === "Blogs");
    assert.equal(row.trashed, false);
  });

  test("Escape closes the page's overlays one at a time, then leaves the note", async () => {
    await page.locator("[data-note-card]", { hasText: "Quiet harbour" }).click();
    await page.locator(".ProseMirror").waitFor();
    const open = () => page.locator(".tdl-note-page").getAttribute("data-open-overlays");
    await page.keyboard.press("Control+/");
    await page.waitForFunction(() => document.querySelector(".tdl-note-page")?.getAttribute("data-open-overlays") === "puck");
    await page.keyboard.press("Escape");
    assert.equal(await open(), "");
    assert.match(page.url(), /\/note\//);
    await backToList();
  });

  test("a deep link shows the skeleton and then the note, never the list", async () => {
    await page.locator("[data-note-card]", { hasText: "Quiet harbour" }).click();
    await page.locator(".ProseMirror").waitFor();
    const address = page.url();
    await page.addInitScript(() => {
      window.__seen = { listShown: false, skeleton: false };
      const watch = () => {
        const list = document.querySelector(".tdl-workspace-list");
        const notePage = document.querySelector(".tdl-note-page");
        if (document.querySelector(".tdl-skeleton")) window.__seen.skeleton = true;
        if (list && !notePage && Number(getComputedStyle(list).opacity) > 0.05) window.__seen.listShown = true;
        if (!notePage) requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    await page.goto(address);
    await page.locator(".ProseMirror").waitFor();
    const seen = await page.evaluate(() => window.__seen);
    assert.deepEqual(seen, { listShown: false, skeleton: true });
    assert.match(await page.getByLabel("Title").inputValue(), /^$|Quiet harbour/);
    await backToList();
  });

  test("the address of a note that does not exist ends on the list", async () => {
    await page.goto(`${service.origin}/note/gone-for-good-zzzzzz`);
    await page.waitForURL(`${service.origin}/home`);
    await page.locator("[data-note-card]").first().waitFor();
  });
});
