// The note page's Action Puck and the interface sounds in headless Chromium
// against the web build: the dial runs the chosen action exactly once by key
// and by a held right press, its 3D code loads only when it first opens, and
// the sound switches persist and mute.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { dismissIntro, openDevice, openLibrary, startWorkspaceService } from "./session.mjs";

const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };
const CLIPS = ["tick", "type", "click", "clink", "puck"];

describe("the action puck", () => {
  let service, device, page;
  const sceneRequests = [];
  before(async () => {
    service = await startWorkspaceService([ADA]);
    device = await openDevice(service);
    page = await device.page();
    // Counts the sounds the page starts.
    await page.addInitScript(() => {
      window.__soundsPlayed = 0;
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        window.__soundsPlayed++;
        return start.apply(this, args);
      };
    });
    page.on("request", (r) => {
      if (/ActionPuckScene/.test(r.url())) sceneRequests.push(r.url());
    });
    await openLibrary(page, service, ADA);
  });
  after(async () => {
    await device?.close();
    await service?.stop();
  });

  const puck = () => page.getByRole("menu", { name: "Note actions" });
  const soundFlags = () => page.evaluate(() => JSON.parse(localStorage.getItem("tdl:sound-settings") ?? "null"));
  const soundsPlayed = () => page.evaluate(() => window.__soundsPlayed);
  const isDark = () => page.evaluate(() => document.documentElement.classList.contains("dark"));

  let introSeen = false;
  async function openNote() {
    await page.getByRole("button", { name: "New note" }).click();
    await page.locator(".ProseMirror").waitFor();
    if (!introSeen) {
      await dismissIntro(page, "Begin writing");
      introSeen = true;
    }
    await page.locator(".ProseMirror").click();
    await page.keyboard.type("Puck trial");
  }

  /** The window point of a section's middle, `distance` px from the dial's centre. */
  async function sectionPoint(index, distance = 84) {
    const box = await puck().boundingBox();
    const angle = ((291 + 40 * index + 20) * Math.PI) / 180;
    return { x: box.x + box.width / 2 + distance * Math.cos(angle), y: box.y + box.height / 2 + distance * Math.sin(angle) };
  }

  test("the list and the editor load none of the 3D code; the first opening does", async () => {
    await openNote();
    assert.deepEqual(sceneRequests, []);
    await page.keyboard.press("Control+/");
    await puck().waitFor();
    await page.waitForFunction(() => performance.getEntriesByType("resource").some((e) => /ActionPuckScene/.test(e.name)));
    if (process.env.E2E_SCREENSHOT_DIR) {
      await page.waitForTimeout(800);
      await page.screenshot({ path: `${process.env.E2E_SCREENSHOT_DIR}/note-page-puck.png` });
    }
    await page.keyboard.press("Escape");
    await puck().waitFor({ state: "detached" });
  });

  test("by keyboard: Right three times and Enter switches the theme once and closes", async () => {
    const dark = await isDark();
    await page.keyboard.press("Control+/");
    await puck().waitFor();
    const themeLabel = dark ? "Light mode" : "Dark mode";
    for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
    await page.getByRole("button", { name: `Run: ${themeLabel}` }).waitFor();
    await page.keyboard.press("Enter");
    await puck().waitFor({ state: "detached" });
    assert.equal(await isDark(), !dark);
    assert.equal(await page.locator(".tdl-note-page").getAttribute("data-open-overlays"), "");
    // Nine steps come back round to the first section.
    await page.keyboard.press("Control+/");
    for (let i = 0; i < 9; i++) await page.keyboard.press("ArrowRight");
    await page.getByRole("button", { name: "Run: Search" }).waitFor();
    await page.keyboard.press("Escape");
    await puck().waitFor({ state: "detached" });
    assert.equal(await isDark(), !dark);
  });

  test("by a held right press: releasing over Sound mutes every clip once, and the label follows", async () => {
    // Typing plays once the clips have loaded.
    await page.locator(".ProseMirror").click();
    while ((await soundsPlayed()) === 0) {
      await page.keyboard.type("k");
      await page.waitForTimeout(100);
    }
    const body = await page.locator(".ProseMirror").boundingBox();
    await page.mouse.move(body.x + body.width / 2, body.y + 20);
    await page.mouse.down({ button: "right" });
    await puck().waitFor();
    assert.equal(await page.locator(".tdl-note-page").getAttribute("data-puck-mode"), "hold");
    const target = await sectionPoint(4, 70);
    await page.mouse.move(target.x, target.y, { steps: 6 });
    await page.getByRole("button", { name: "Run: Sound Off" }).waitFor();
    // The release must come more than 180 ms after opening to count.
    await page.waitForTimeout(300);
    await page.mouse.up({ button: "right" });
    await puck().waitFor({ state: "detached" });
    assert.deepEqual(await soundFlags(), Object.fromEntries(CLIPS.map((c) => [c, false])));
    const before = await soundsPlayed();
    await page.locator(".ProseMirror").click();
    await page.keyboard.type(" silence");
    await page.keyboard.press("Control+/");
    await puck().waitFor();
    assert.equal(await soundsPlayed(), before, "nothing plays while muted");

    await page.getByRole("menuitem", { name: "Sound On" }).waitFor();
    const soundSection = await sectionPoint(4);
    await page.mouse.click(soundSection.x, soundSection.y);
    await puck().waitFor({ state: "detached" });
    assert.deepEqual(await soundFlags(), Object.fromEntries(CLIPS.map((c) => [c, true])));
  });

  test("an action the page cannot run yet is listed, disabled, and leaves the dial open", async () => {
    await page.keyboard.press("Control+/");
    const unavailable = page.locator('[role="menuitem"][aria-disabled="true"]');
    await unavailable.first().waitFor();
    const name = await unavailable.first().getAttribute("aria-label");
    const index = await page.getByRole("menuitem").evaluateAll((items, name) => items.findIndex((i) => i.getAttribute("aria-label") === name), name);
    const point = await sectionPoint(index);
    await page.mouse.click(point.x, point.y);
    assert.equal(await puck().count(), 1, `${name} keeps the dial open`);
    // A press outside the dial closes it without an action.
    await page.mouse.click(5, 5);
    await puck().waitFor({ state: "detached" });
  });
});

describe("the sound page", () => {
  let service, device, page;
  before(async () => {
    service = await startWorkspaceService([ADA]);
    device = await openDevice(service);
    page = await device.page();
    await openLibrary(page, service, ADA);
  });
  after(async () => {
    await device?.close();
    await service?.stop();
  });

  async function openSoundPage() {
    await page.getByRole("button", { name: "Open user menu" }).click();
    await page.getByRole("menuitem", { name: "Manage account" }).click();
    await page.getByRole("dialog", { name: "Account" }).getByRole("button", { name: "Sound" }).click();
    await page.getByRole("heading", { name: "Sound Preferences" }).waitFor();
  }
  const switchFor = (label) => page.getByRole("switch", { name: label, exact: true });

  test("switches store at once and survive a reload", async () => {
    await openSoundPage();
    for (const label of ["Typing", "Navigation", "Interactions", "Task done", "Action Puck"])
      assert.equal(await switchFor(label).getAttribute("aria-checked"), "true", label);
    await switchFor("Typing").click();
    await switchFor("Action Puck").click();
    assert.deepEqual(
      await page.evaluate(() => JSON.parse(localStorage.getItem("tdl:sound-settings"))),
      { tick: true, type: false, click: true, clink: true, puck: false },
    );
    await page.reload();
    await page.locator("[data-note-card]").first().waitFor();
    await openSoundPage();
    assert.equal(await switchFor("Typing").getAttribute("aria-checked"), "false");
    assert.equal(await switchFor("Action Puck").getAttribute("aria-checked"), "false");
    assert.equal(await switchFor("Navigation").getAttribute("aria-checked"), "true");
    await switchFor("Typing").click();
    assert.equal(await switchFor("Typing").getAttribute("aria-checked"), "true");
  });
});
