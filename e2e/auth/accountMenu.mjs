// The account menu names the signed-in user. A first visit lays the list's intro card over the
// library; it is closed first, as a user would, so the account button is pressed like any other.
export async function openAccountMenu(page) {
  const menu = page.getByRole("menu");
  if ((await menu.count()) === 0) {
    await page.locator("[data-note-card], .tdl-grid-empty").first().waitFor();
    const intro = page.getByRole("button", { name: "Start with the list" });
    if ((await intro.count()) > 0) {
      await intro.click();
      await intro.waitFor({ state: "detached" });
    }
    await page.getByRole("button", { name: "Open user menu" }).click();
  }
  await menu.waitFor();
}

/** Opens the account menu (it stays open) and waits for the user's name in it. */
export async function expectSignedInAs(page, name) {
  await openAccountMenu(page);
  await page.getByRole("menu").getByText(name).waitFor();
}
