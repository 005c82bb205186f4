// A newcomer's path through the web build at the service's own address, as the README tells it:
// the address leads to the sign-in page, "Sign up" makes an account, a note written there is
// kept; an online backup of the service's database, restored into a new data directory, gives
// the same account all its notes back, readable.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startNotesService } from "../auth/notesService.mjs";
import { cardTitles, dismissIntro, openDevice, repo } from "./session.mjs";

const GRACE = { name: "Grace Hopper", email: "grace@example.com", password: "a long enough password" };
const NOTE = "Packing list for Skye";

describe("a first run in the web build", () => {
  let service, restored, laptop, backups;
  before(async () => {
    service = await startNotesService({ webRoot: `${repo}/dist/web` });
    laptop = await openDevice(service);
    backups = await mkdtemp(join(tmpdir(), "tindral-backup-e2e-"));
  });
  after(async () => {
    await laptop?.close();
    await service?.stop();
    await restored?.stop();
    await rm(backups, { recursive: true, force: true });
  });

  test("the service's address leads to sign-up, and a new account keeps what it writes", async () => {
    const page = await laptop.page();
    await page.goto(service.origin);
    await page.getByRole("link", { name: "Sign up" }).click();
    await page.getByLabel("Full name").fill(GRACE.name);
    await page.getByLabel("Email address").fill(GRACE.email);
    await page.getByLabel("Password").fill(GRACE.password);
    await page.getByRole("button", { name: "Continue" }).click();
    await page.waitForURL(`${service.origin}/home`);
    await dismissIntro(page, "Start with the list");

    await page.getByRole("button", { name: "New note" }).click();
    await dismissIntro(page, "Begin writing");
    await page.locator(".ProseMirror").click();
    await page.keyboard.insertText(NOTE);
    await page.keyboard.press("Enter");
    await page.keyboard.insertText("Boots, map, flask");
    await page.keyboard.press("Escape");
    await page.waitForURL(`${service.origin}/home`);

    await page.reload();
    await page.locator("[data-note-card]", { hasText: NOTE }).waitFor();
    for (;;) {
      const rows = await laptop.serverRows();
      if (Array.isArray(rows) && rows.length === 2) break;
      await page.waitForTimeout(200);
    }
  });

  test("a backup taken while the service runs, restored into a new data directory, holds every note", async () => {
    const copy = join(backups, "tindral.db");
    execFileSync("sqlite3", [join(service.data, "tindral.db"), `.backup '${copy}'`]);
    const data = await mkdtemp(join(tmpdir(), "tindral-restored-e2e-"));
    execFileSync("cp", [copy, join(data, "tindral.db")]);
    restored = await startNotesService({ webRoot: `${repo}/dist/web`, data });

    const phone = await openDevice(restored);
    try {
      const page = await phone.page();
      await page.goto(`${restored.origin}/login`);
      await page.getByLabel("Email address").fill(GRACE.email);
      await page.getByLabel("Password").fill(GRACE.password);
      await page.getByRole("button", { name: "Continue" }).click();
      await page.waitForURL(`${restored.origin}/home`);
      await dismissIntro(page, "Start with the list");
      await page.locator("[data-note-card]", { hasText: NOTE }).waitFor();
      assert.deepEqual((await cardTitles(page)).sort(), [NOTE, "Welcome to Tindral 👋"].sort());
      assert.equal((await phone.serverRows()).length, 2);
    } finally {
      await phone.close();
    }
  });
});
