// A notes service with its web build and signed-in pages of the workspace.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "../lib/browser.mjs";
import { bridgeSignInApi, startNotesService } from "../auth/notesService.mjs";

export const repo = fileURLToPath(new URL("../..", import.meta.url));

// The project build puts the service in build/bin; a developer build may sit in build-server/bin.
if (!process.env.TINDRAL_SERVER_BIN && !existsSync(`${repo}/build/bin/tindral-server`)) {
  process.env.TINDRAL_SERVER_BIN = `${repo}/build-server/bin/tindral-server`;
}

export async function startWorkspaceService(users) {
  return startNotesService({ webRoot: `${repo}/dist/web`, users });
}

/** A separate browser profile: another device of the same account. */
export async function openDevice(service) {
  const browser = await launchBrowser();
  await bridgeSignInApi(browser.context, service);
  const tokens = [];
  browser.context.on("request", (r) => {
    const auth = r.headers()["authorization"];
    if (auth && r.url().includes("/api/")) tokens.push(auth);
  });
  return {
    browser,
    /** The rows the service holds for the account, as the page last authorised itself. */
    async serverRows() {
      const res = await fetch(`${service.origin}/api/notes`, { headers: { Authorization: tokens.at(-1) } });
      return res.json();
    },
    async page({ width = 1280, height = 800 } = {}) {
      const page = await browser.context.newPage();
      await page.setViewportSize({ width, height });
      return page;
    },
    close: () => browser.close(),
  };
}

export async function signIn(page, service, { email, password }) {
  await page.goto(`${service.origin}/login`);
  await page.getByLabel("Email address").fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.waitForURL(`${service.origin}/home`);
}

/** Waits for the intro card that closes with `button` and closes it. */
export async function dismissIntro(page, button) {
  const close = page.getByRole("button", { name: button });
  await close.click({ timeout: 20000 });
  await close.waitFor({ state: "detached" });
}

/** Signs in and closes the list's intro card; resolves once the list shows its first card. */
export async function openLibrary(page, service, user) {
  await signIn(page, service, user);
  await dismissIntro(page, "Start with the list");
  await page.locator("[data-note-card]").first().waitFor();
}

/**
 * Puts vault records (without their key) straight into the signed-in user's
 * vault in this page; the list shows them after a reload.
 */
export async function putVaultNotes(page, notes) {
  await page.evaluate(
    (notes) =>
      new Promise((resolve, reject) => {
        const scope = localStorage.getItem("tdl:vault-user-id");
        const open = indexedDB.open("tindral-notes-vault", 1);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction("notes", "readwrite");
          for (const note of notes) tx.objectStore("notes").put({ ...note, key: `${scope}\u0000${note.id}`, userId: scope });
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    notes,
  );
}

export const cards = (page) => page.locator("[data-note-card]");
export const cardTitles = (page) => page.locator("[data-note-card] .tdl-card-title").allInnerTexts();

/** Every vault record of the user signed in on `page`, read from the page's own IndexedDB. */
export function signedInVaultRecords(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const scope = localStorage.getItem("tdl:vault-user-id");
        const open = indexedDB.open("tindral-notes-vault");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const all = db.transaction("notes").objectStore("notes").getAll();
          all.onsuccess = () => {
            db.close();
            resolve(all.result.filter((r) => r.userId === scope));
          };
          all.onerror = () => reject(all.error);
        };
      }),
  );
}
