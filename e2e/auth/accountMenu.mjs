// The account menu names the signed-in user. (The library behind it keeps animating, so the
// button is pressed through the page rather than waiting for it to stand still.)
export async function openAccountMenu(page) {
  const menu = page.getByRole("menu");
  if ((await menu.count()) === 0) {
    await page.getByRole("button", { name: "Open user menu" }).evaluate((button) => button.click());
  }
  await menu.waitFor();
}

/** Opens the account menu (it stays open) and waits for the user's name in it. */
export async function expectSignedInAs(page, name) {
  await openAccountMenu(page);
  await page.getByRole("menu").getByText(name).waitFor();
}
