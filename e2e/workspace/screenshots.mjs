#!/usr/bin/env node
// Takes the README's pictures of the workspace: the list (light and dark, wide
// and narrow) and the note page, against the real notes service.
//   npm run build:web && node e2e/workspace/screenshots.mjs [out-folder]
import { mkdir } from "node:fs/promises";
import { dismissIntro, openDevice, openLibrary, putVaultNotes, repo, startWorkspaceService } from "./session.mjs";

const out = process.argv[2] ?? `${repo}/docs/screenshots`;
const USER = { email: "ada@example.com", password: "correct horse battery", name: "Ada Lovelace" };
const photo = (hue) =>
  `data:image/svg+xml;base64,${Buffer.from(
    `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180"><defs><linearGradient id="g" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue},55%,62%)"/><stop offset="1" stop-color="hsl(${hue + 40},60%,35%)"/></linearGradient></defs><rect width="320" height="180" fill="url(#g)"/><circle cx="250" cy="50" r="26" fill="#fff8"/></svg>`,
  ).toString("base64")}`;

const NOTES = [
  ["Morning pages", "Drafts", "The light came in sideways across the desk, and for once the list of things to do felt shorter than the list of things I wanted to say."],
  ["Packing list", "uncategorized", "- [x] Passport\n- [x] Charger\n- [ ] Wool socks\n- [ ] Notebook\n- [ ] Film for the old camera\n- [ ] Umbrella\n- [ ] Snacks for the train\n- [ ] Book"],
  ["Lisbon, day two", "Blogs", `Tiles everywhere. ![tram](${photo(200)}) The 28 tram climbs like it has somewhere better to be.`],
  ["Interview notes — Mara", "Case Studies", "Mara keeps her research in three places and trusts none of them. **Key quote:** I just want one quiet place."],
  ["Reading list", "uncategorized", "Slow Productivity, The Creative Act, A Pattern Language, Four Thousand Weeks."],
  ["Garden plan", "Drafts", `![beds](${photo(110)}) ![seeds](${photo(40)}) Raised beds along the south fence; tomatoes, beans, a row of marigolds.`],
];

const service = await startWorkspaceService([USER]);
const device = await openDevice(service);
try {
  await mkdir(out, { recursive: true });
  const page = await device.page({ width: 1440, height: 900 });
  await openLibrary(page, service, USER);
  await putVaultNotes(
    page,
    NOTES.map(([title, category, content], i) => {
      const stamp = new Date(Date.now() - (i + 1) * 36e5 * 20).toISOString();
      return {
        id: `note-${Date.now() - i}-shot${i}a`,
        title, content, category, author: "Ada", createdAt: stamp, updatedAt: stamp, trashed: false,
        baseUpdatedAt: null, dirty: true, conflictServer: null,
      };
    }),
  );
  await page.reload();
  await page.locator("[data-note-card]", { hasText: "Garden plan" }).waitFor();
  await page.mouse.move(5, 890);

  const shoot = async (name) => {
    await page.waitForTimeout(1200);
    await page.screenshot({ path: `${out}/${name}.png` });
  };
  await shoot("list-light-wide");
  await page.getByRole("button", { name: "Switch to dark mode" }).click();
  await shoot("list-dark-wide");
  await page.setViewportSize({ width: 390, height: 844 });
  await shoot("list-dark-narrow");
  await page.evaluate(() => localStorage.setItem("brevora-theme", "light"));
  await page.reload();
  await page.locator("[data-note-card]").first().waitFor();
  await shoot("list-light-narrow");

  await page.setViewportSize({ width: 1440, height: 900 });
  await page.locator("[data-note-card]", { hasText: "Morning pages" }).click();
  await page.locator(".ProseMirror").waitFor();
  await dismissIntro(page, "Begin writing");
  await page.locator(".ProseMirror").click();
  await page.keyboard.press("End");
  await page.keyboard.type(" Outside, the street was still asleep.");
  await shoot("note-light");
  console.log(`pictures in ${out}`);
} finally {
  await device.close();
  await service.stop();
}
