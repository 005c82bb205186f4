// The notes folder inside the real application, with the real notes service: another editor's
// change to a note's file keeps the note's title, and a note's file deleted there moves the note
// to the trash (with a notice and Undo) instead of coming back.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { access, readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { launchApp, sleep, waitFor } from './harness.mjs';
import { clickButton, closeIntro } from './pageControls.mjs';
import { hash, signInApp, startHandOffBrowser, startService } from './notesService.mjs';

const run = promisify(execFile);
const TITLE = 'Budget: Q3/Q4 <v2>';
const FILE = 'Budget- Q3-Q4 -v2-.md';
const exists = (path) => access(path).then(() => true, () => false);

// The titles and previews of the main window's note cards.
const cards = (app) =>
  app.execute(`return [...document.querySelectorAll('[data-note-card]')].map((c) => ({
    title: c.querySelector('.tdl-card-title')?.innerText ?? '',
    text: c.innerText,
  }));`);
const syncNow = (app) => app.execute(`window.dispatchEvent(new Event('force-sync'));`);
// The folder's markdown files and their texts, for failure messages.
async function folderListing(folder) {
  const names = (await readdir(folder).catch(() => [])).filter((n) => n.endsWith('.md'));
  const texts = await Promise.all(names.map((n) => readFile(join(folder, n), 'utf8').catch(() => null)));
  return JSON.stringify(Object.fromEntries(names.map((n, i) => [n, texts[i]])));
}
// E2E_SCREENSHOT_DIR=DIR saves the whole screen there, once painting has caught up with the page.
async function screenshot(name) {
  const dir = process.env.E2E_SCREENSHOT_DIR;
  if (!dir) return;
  await sleep(1500);
  await run('import', ['-window', 'root', join(dir, `${name}.png`)]);
}
const pageSays = (app, text) => app.execute(`return document.body.innerText.includes(arguments[0]);`, [text]);

describe('the notes folder in the application', () => {
  let service;
  let handOff;
  let app;
  let folder;

  before(async () => {
    service = await startService();
    handOff = await startHandOffBrowser(service);
    app = await launchApp();
    await signInApp(app, handOff);
    await closeIntro(app, 'Start with the list');
    await waitFor(async () => (await cards(app)).length > 0, { timeout: 30000, what: 'the note cards' });
    folder = join(app.dataDir, 'notes');
  });
  after(async () => {
    await app?.close();
    await handOff?.close();
    await service?.stop();
  });

  test("another editor's change to a note's file keeps the note's title", async () => {
    assert.ok(await clickButton(app, 'New note'));
    await waitFor(() => app.execute(`return !!document.querySelector('.ProseMirror');`), { what: 'the editor' });
    await closeIntro(app, 'Begin writing');
    await app.typeInto('.tdl-title-input', TITLE);
    await app.typeInto('.ProseMirror', 'Old figures');
    await app.typeInto('.ProseMirror', '\uE00C'); // Escape: back to the list
    await waitFor(async () => (await hash(app)) === '#/home', { what: 'the list' });
    // The note's file carries the title made safe for the file system.
    await waitFor(
      async () => {
        await syncNow(app);
        return (await readFile(join(folder, FILE), 'utf8').catch(() => '')) === 'Old figures';
      },
      { timeout: 30000, what: `the note's file ${FILE}` },
    ).catch(async (error) => assert.fail(`${error.message}; the folder holds ${await folderListing(folder)}`));

    await run('sed', ['-i', 's/Old figures/New figures/', join(folder, FILE)]);
    await syncNow(app);
    const card = await waitFor(
      async () => (await cards(app)).find((c) => c.text.includes('New figures')),
      { timeout: 30000, what: "the card with the other editor's text" },
    );
    assert.equal(card.title, TITLE);
    assert.ok(!(await cards(app)).some((c) => c.title === FILE.replace(/\.md$/, '')));
  });

  test("a note's file deleted in the notes folder moves the note to the trash, and Undo brings both back", async () => {
    await rm(join(folder, FILE));
    await syncNow(app);
    await waitFor(() => pageSays(app, `“${TITLE}” moved to trash`), { timeout: 30000, what: 'the notice' });
    await screenshot('folder-file-deleted');
    await waitFor(async () => !(await cards(app)).some((c) => c.title === TITLE), { what: 'the card to leave' });
    await waitFor(async () => (await service.notes()).some((row) => row.trashed), { what: 'the trash on the service' });
    // A later cycle does not write the file back.
    await syncNow(app);
    await waitFor(() => pageSays(app, 'Synced'), { what: 'the cycle to end' });
    assert.equal(await exists(join(folder, FILE)), false);
    assert.ok(!(await readdir(folder)).some((n) => n.startsWith('Budget')));

    assert.ok(await clickButton(app, 'Undo'));
    await waitFor(async () => (await cards(app)).some((c) => c.title === TITLE), { what: 'the card to return' });
    await waitFor(async () => (await readFile(join(folder, FILE), 'utf8').catch(() => '')) === 'New figures', {
      what: 'the file to return',
    }).catch(async (error) => assert.fail(`${error.message}; the folder holds ${await folderListing(folder)}`));
  });
});
