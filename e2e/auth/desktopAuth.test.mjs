// The web build's browser hand-off page, served by the real notes service:
// signing in there yields a "tindral://auth" link whose ticket signs in once.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "../lib/browser.mjs";
import { bridgeSignInApi, startNotesService } from "./notesService.mjs";
import { expectSignedInAs } from "./accountMenu.mjs";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const ADA = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };

function ticketOf(link) {
  const url = new URL(link);
  assert.equal(url.protocol, "tindral:");
  assert.equal(url.host, "auth");
  return url.searchParams.get("ticket");
}

describe("browser hand-off page", () => {
  let service, browser;
  before(async () => {
    service = await startNotesService({ webRoot: `${repo}/dist/web`, users: [ADA] });
    browser = await launchBrowser();
    await bridgeSignInApi(browser.context, service);
  });
  after(async () => {
    await browser?.close();
    await service?.stop();
  });

  const redeem = (ticket) =>
    service.auth({
      method: "POST",
      path: "/v1/sign_in/ticket",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ ticket }),
    });

  async function signInOnPage(page, { email, password }) {
    await page.getByLabel("Email address").fill(email);
    await page.getByLabel("Password").fill(password);
    await page.getByRole("button", { name: "Continue" }).click();
  }

  test("signing in shows the Open Tindral link with a ticket that signs in exactly once", async () => {
    await browser.context.clearCookies();
    const page = await browser.context.newPage();
    await page.goto(`${service.origin}/desktop-auth`);
    await page.getByText("A quiet place for your thoughts.").waitFor();

    await signInOnPage(page, { email: ADA.email, password: "wrong password" });
    await page.getByRole("alert").waitFor();
    assert.equal(await page.getByRole("link", { name: "Open Tindral" }).count(), 0);

    await signInOnPage(page, ADA);
    const link = page.getByRole("link", { name: "Open Tindral" });
    await link.waitFor();
    await page.getByText("Opening Tindral… you can close this tab.").waitFor();
    const ticket = ticketOf(await link.getAttribute("href"));
    assert.ok(ticket);

    const first = await redeem(ticket);
    assert.equal(first.status, 200, first.body);
    assert.equal(JSON.parse(first.body).user.primaryEmail, ADA.email);
    assert.match(first.headers["set-cookie"]?.[0] ?? "", /^tdl_session=[^;]+;/);
    const again = await redeem(ticket);
    assert.equal(again.status, 401);
    await page.close();
  });

  test("a signed-in browser gets a fresh ticket straight away on every visit", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${service.origin}/desktop-auth`);
    const first = ticketOf(await page.getByRole("link", { name: "Open Tindral" }).getAttribute("href"));
    await page.reload();
    const second = ticketOf(await page.getByRole("link", { name: "Open Tindral" }).getAttribute("href"));
    assert.notEqual(first, second);
    assert.equal((await redeem(second)).status, 200);
    assert.equal((await redeem(first)).status, 200, "an unused earlier ticket still works once");
    await page.close();
  });

  test("signing up from the hand-off page comes back to it and hands over the new account", async () => {
    await browser.context.clearCookies();
    const page = await browser.context.newPage();
    await page.goto(`${service.origin}/desktop-auth`);
    await page.getByRole("link", { name: "Sign up" }).click();
    await page.waitForURL(/\/sign-up\?redirect_url=%2Fdesktop-auth$/);
    await page.getByLabel("Full name").fill("Grace Hopper");
    await signInOnPage(page, { email: "grace@example.com", password: "another long password" });
    const link = page.getByRole("link", { name: "Open Tindral" });
    await link.waitFor();
    assert.equal(new URL(page.url()).pathname, "/desktop-auth");
    const answer = await redeem(ticketOf(await link.getAttribute("href")));
    assert.equal(JSON.parse(answer.body).user.fullName, "Grace Hopper");
    await page.close();
  });

  test("a return address off this site is ignored after signing in", async () => {
    await browser.context.clearCookies();
    const page = await browser.context.newPage();
    await page.goto(`${service.origin}/login?redirect_url=//example.com/x`);
    await signInOnPage(page, ADA);
    await page.waitForURL(`${service.origin}/home`);
    await expectSignedInAs(page, ADA.name);
    await page.close();
  });
});
