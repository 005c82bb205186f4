// A note written in another editor (hard-wrapped, with markup this editor
// has no node for) arrives from another device; opened and given one
// character, it is stored with that character and every other byte as it was.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { cards, dismissIntro, openDevice, signedInVaultRecords, signIn, startWorkspaceService } from "./session.mjs";

const LIN = { email: "lin@example.com", password: "correct horse battery", name: "Lin Chen" };

const WRITTEN_ELSEWHERE = [
  "# Field notes",
  "",
  "The tide came in early, so the survey started at the north end. This is",
  "**important**",
  "to know before the next visit: see [the guide](https://example.com/guide)",
  "for details, and run `tide --table`",
  "before leaving. A < B holds, [v2] is pending and snake_case_names stay.",
  "",
  "- first item, wrapped",
  "  over two lines",
  "- second item with <kbd>Ctrl</kbd>",
  "",
  "<!-- keep this comment -->",
  "",
  "#### A deeper heading",
  "",
  "| Site | Depth |",
  "| :--- | ---: |",
  "| North | 4 |",
  "",
  "```sh",
  "echo done",
  "",
  "```",
  "",
  "Sources: [survey][1].",
  "",
  "[1]: https://example.com/survey",
].join("\n");

describe("a note written in another editor", () => {
  let service, device, page;
  const tokens = [];
  before(async () => {
    service = await startWorkspaceService([LIN]);
    device = await openDevice(service);
    device.browser.context.on("request", (r) => {
      const auth = r.headers()["authorization"];
      if (auth && r.url().includes("/api/")) tokens.push(auth);
    });
    page = await device.page();
  });
  after(async () => {
    await device?.close();
    await service?.stop();
  });

  /** The body of the note `id` in the signed-in user's vault. */
  const vaultBody = async (id) => (await signedInVaultRecords(page)).find((r) => r.id === id)?.content;

  test("keeps every byte it was stored with but the one character typed", async () => {
    await signIn(page, service, LIN);
    await dismissIntro(page, "Start with the list");
    await cards(page).first().waitFor();

    // Another device stores the note.
    const id = `note-${Date.now()}-fields`;
    const created = await fetch(`${service.origin}/api/notes`, {
      method: "POST",
      headers: { Authorization: tokens.at(-1), "Content-Type": "application/json" },
      body: JSON.stringify({ id, title: "Field notes", content: WRITTEN_ELSEWHERE, category: "uncategorized", author: LIN.name }),
    });
    assert.ok(created.ok, `the service takes the note (${created.status})`);
    await page.reload();
    const card = cards(page).filter({ hasText: "Field notes" });
    await card.waitFor({ timeout: 20000 });
    await card.click();

    const editor = page.locator(".ProseMirror");
    await editor.waitFor();
    await dismissIntro(page, "Begin writing");
    // A digit: no typing rule (capitals, quotes, dashes) changes it.
    const saved = page.waitForResponse(
      (r) => r.url().includes(`/api/notes/${id}`) && r.request().method() === "PATCH" && r.ok(),
      { timeout: 20000 },
    );
    await editor.getByText("before leaving", { exact: false }).click();
    await page.keyboard.type("7");
    await saved;

    // The service holds the body encrypted; the vault holds the text the editor stored.
    const stored = await vaultBody(id);
    assert.equal(stored.length, WRITTEN_ELSEWHERE.length + 1, `one character more:\n${stored}`);
    const at = [...stored].findIndex((char, i) => char !== WRITTEN_ELSEWHERE[i]);
    assert.equal(stored[at], "7");
    assert.equal(stored.slice(0, at) + stored.slice(at + 1), WRITTEN_ELSEWHERE);
  });
});
