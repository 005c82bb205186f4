// An open library keeps up with the account's other devices without a reload: a pull every
// interval while the page is visible, and one at once when the page comes back into view or
// gains focus. Also the words the library speaks (its intro card, the service's errors) and a
// card's title staying whole beside a picture.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { cards, dismissIntro, openDevice, putVaultNotes, signIn, startWorkspaceService } from "./session.mjs";

const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };
const INTERVAL_KEY = "tdl:v1:live-pull-ms";

/** Every load of `page` pulls on its own every `ms` milliseconds. */
const pullEvery = (page, ms) => page.addInitScript(([key, value]) => localStorage.setItem(key, value), [INTERVAL_KEY, String(ms)]);

describe("an open library and another device", () => {
  let service, laptop, phone, mine, theirs;
  let phoneIntroSeen = false;
  let laptopSignedIn = false;

  before(async () => {
    service = await startWorkspaceService([ADA]);
    laptop = await openDevice(service);
    phone = await openDevice(service);
    theirs = await phone.page();
    await signIn(theirs, service, ADA);
    await dismissIntro(theirs, "Start with the list");
    await cards(theirs).first().waitFor();
  });
  after(async () => {
    await laptop?.close();
    await phone?.close();
    await service?.stop();
  });

  /** The laptop's library, pulling on its own every `ms`. */
  async function openLaptop(ms) {
    await mine?.close();
    mine = await laptop.page();
    await pullEvery(mine, ms);
    if (laptopSignedIn) {
      await mine.goto(`${service.origin}/home`);
    } else {
      await signIn(mine, service, ADA);
      await dismissIntro(mine, "Start with the list");
      laptopSignedIn = true;
    }
    await cards(mine).first().waitFor();
  }

  /** The phone writes a new note and is back on its list once the service holds it; answers its title. */
  async function phoneWrites(text) {
    const stored = theirs.waitForResponse(
      (r) => /\/api\/notes/.test(r.url()) && ["POST", "PATCH"].includes(r.request().method()) && r.ok(),
      { timeout: 20000 },
    );
    await theirs.getByRole("button", { name: "New note" }).click();
    await theirs.locator(".ProseMirror").waitFor();
    if (!phoneIntroSeen) {
      await dismissIntro(theirs, "Begin writing");
      phoneIntroSeen = true;
    }
    await theirs.locator(".ProseMirror").click();
    // The title goes in as one input, so every save the service receives carries all of it.
    const [title, body] = text.split("\n");
    await theirs.keyboard.insertText(title);
    await theirs.keyboard.press("Enter");
    await theirs.keyboard.insertText(body);
    await theirs.keyboard.press("Escape");
    await theirs.waitForURL(`${service.origin}/home`);
    await stored;
    return title;
  }

  const laptopCard = (title) => mine.locator("[data-note-card]", { hasText: title });

  test("a note written on the phone appears on the laptop's open list on its own", async () => {
    await openLaptop(1000);
    const title = await phoneWrites("Tide tables for March\nHigh water at six");
    await laptopCard(title).waitFor({ timeout: 20000 });
  });

  const comebacks = [
    ["the page comes back into view", () => mine.evaluate(() => document.dispatchEvent(new Event("visibilitychange")))],
    ["the window gains focus", () => mine.evaluate(() => window.dispatchEvent(new Event("focus")))],
  ];
  for (const [when, comeBack] of comebacks) {
    test(`the laptop pulls at once when ${when}`, async () => {
      await openLaptop(10 * 60 * 1000);
      const title = await phoneWrites(`Ferry times, ${when}\nFirst boat at seven`);
      await comeBack();
      await laptopCard(title).waitFor({ timeout: 15000 });
    });
  }
});

describe("the library's words and cards", () => {
  let service, device, page;
  before(async () => {
    service = await startWorkspaceService([ADA]);
    device = await openDevice(service);
    page = await device.page();
  });
  after(async () => {
    await device?.close();
    await service?.stop();
  });

  test("a wrong password reads as a sentence from the service", async () => {
    await page.goto(`${service.origin}/login`);
    await page.getByLabel("Email address").fill(ADA.email);
    await page.getByLabel("Password").fill("not the password");
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByText("Wrong e-mail address or password.", { exact: true }).waitFor();
  });

  test("the list's intro card names this app and, off a Mac, speaks of Ctrl only", async () => {
    await signIn(page, service, ADA);
    const intro = page.getByRole("dialog", { name: "Welcome to Tindral" });
    await intro.waitFor({ timeout: 20000 });
    const text = await intro.innerText();
    assert.match(text, /Use Ctrl N to start a note/);
    assert.doesNotMatch(text, /⌘|Brevora/);
    await dismissIntro(page, "Start with the list");
  });

  test("a card with a picture and a two-line preview shows its title whole", async () => {
    const now = new Date().toISOString();
    const body = "A first line of the preview that runs on long enough to wrap across the card, and a second line after it.";
    await putVaultNotes(page, [
      {
        id: `note-${Date.now()}-pictur`,
        title: "Harbour lights at dusk",
        content: `Harbour lights at dusk\n\n![](/logo.svg)\n\n${body}`,
        category: "uncategorized",
        author: ADA.name,
        createdAt: now,
        updatedAt: now,
        trashed: false,
        baseUpdatedAt: null,
        dirty: true,
        conflictServer: null,
      },
    ]);
    for (const [width, height] of [
      [1280, 800],
      [1000, 760],
      [420, 860],
    ]) {
      await page.setViewportSize({ width, height });
      await page.reload();
      const card = page.locator("[data-note-card]", { hasText: "Harbour lights at dusk" });
      await card.locator(".tdl-card-pictures").waitFor();
      const box = await card.locator(".tdl-card-title").evaluate((el) => ({ shown: el.clientHeight, needed: el.scrollHeight }));
      assert.ok(box.shown >= box.needed && box.shown >= 20, `at ${width} px the title shows ${box.shown} of ${box.needed} px`);
      // The preview shows whole lines only, inside the room the title leaves it.
      const preview = await card.locator(".tdl-card-preview-room").evaluate((room) => {
        const text = room.querySelector(".tdl-card-preview");
        const line = parseFloat(getComputedStyle(room).lineHeight);
        return { room: room.clientHeight, text: text ? text.getBoundingClientRect().height : 0, line };
      });
      const lines = preview.text / preview.line;
      assert.ok(preview.text <= preview.room + 0.5, `at ${width} px the preview overflows its room: ${JSON.stringify(preview)}`);
      assert.ok(Math.abs(lines - Math.round(lines)) < 0.05, `at ${width} px the preview cuts a line: ${JSON.stringify(preview)}`);
    }
  });
});
