// The signed-in workspace inside the real application, with the real notes service: a note
// written in the main window reaches the list, the service (encrypted) and the notes folder;
// Quick Capture shows up in the open list; markdown files opened with the application become
// notes and open in the editor; the menu's items are carried out (Copy and Paste in the editor,
// the update check, the notes folder); the library shows the default-app banner and the update
// button, and the account window the About page.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { installStandInApp, launchApp, runApp, sleep, waitFor } from './harness.mjs';
import { hash, signInApp, startHandOffBrowser, startService } from './notesService.mjs';
import { clickButton, closeIntro } from './pageControls.mjs';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args)).stdout.trim();
const isEncrypted = (text) => typeof text === 'string' && text.startsWith('enc:v1:');

// The texts of the main window's note cards.
const cardTexts = (app) =>
  app.execute(`return [...document.querySelectorAll('[data-note-card]')].map((c) => c.innerText);`);
const cardsWith = async (app, text) => (await cardTexts(app)).filter((t) => t.includes(text));
const editorText = (app) =>
  app.execute(`const e = document.querySelector('.ProseMirror'); return e ? e.innerText : null;`);

const waitForList = (app) =>
  waitFor(async () => (await cardTexts(app)).length > 0, { timeout: 30000, what: 'the note cards' });

// The text of the editor once it can take keys: one editor layer (an opening note swaps layers,
// and the leaving one keeps its text until its exit ends) whose text area is mounted and
// editable. Null until then.
const readyEditorText = (app) =>
  app.execute(`const layers = document.querySelectorAll('.tdl-workspace-editor');
    const editor = layers.length === 1 ? layers[0].querySelector('.ProseMirror') : null;
    return editor && editor.isContentEditable && editor.isConnected ? editor.innerText : null;`);

const waitForEditor = (app) =>
  waitFor(async () => (await readyEditorText(app)) !== null, { what: 'the editor to take keys' });

async function backToList(app) {
  await waitForEditor(app);
  await app.typeInto('.ProseMirror', '\uE00C'); // Escape
  await waitFor(async () => (await hash(app)) === '#/home', { what: 'the list' });
  await waitFor(() => app.execute(`return !document.querySelector('.tdl-workspace-editor');`), {
    what: 'the editor layer to leave',
  });
}

// E2E_SCREENSHOT_DIR=DIR saves the whole screen there, once painting has caught up with the page.
async function screenshot(name) {
  const dir = process.env.E2E_SCREENSHOT_DIR;
  if (!dir) return;
  await sleep(2000);
  await run('import', ['-window', 'root', join(dir, `${name}.png`)]);
}

// Activates one of the application's menu actions the way its menu bar does; the application's
// own items are the action "menu-item" with the item's identifier.
function menuAction(app, action, item) {
  return run('gdbus', [
    'call', '--session', '--dest', 'com.tindral.desktop', '--object-path', '/com/tindral/desktop',
    '--method', 'org.gtk.Actions.Activate', action, item ? `[<'${item}'>]` : '[]', '{}',
  ], { env: app.env });
}

describe('the workspace in the application', () => {
  let service;
  let handOff;
  let app;
  let home;
  let feed;
  let env;

  before(async () => {
    service = await startService();
    handOff = await startHandOffBrowser(service);
    // An update feed that offers a newer build (it is only checked here, never installed).
    feed = createServer((req, res) => {
      const body = JSON.stringify({ version: '9.9.9', notes: 'Calmer sync', url: 'http://127.0.0.1:9/none', signature: 'none' });
      res.writeHead(200, { 'content-type': 'application/json' }).end(body);
    });
    await new Promise((ok) => feed.listen(0, '127.0.0.1', ok));
    env = { TINDRAL_UPDATE_FEED: `http://127.0.0.1:${feed.address().port}/updates/latest.json` };
    app = await launchApp({ env });
    app.keepHome = true;
    home = app.home;
    await signInApp(app, handOff);
    await closeIntro(app, 'Start with the list');
    await waitForList(app);
  });
  after(async () => {
    await app?.close();
    await handOff?.close();
    await service?.stop();
    feed?.close();
    if (home) await rm(home, { recursive: true, force: true });
  });

  test('a new note shows on the list, reaches the service encrypted and the notes folder as markdown', async () => {
    assert.ok(await clickButton(app, 'New note'));
    await waitForEditor(app);
    await closeIntro(app, 'Begin writing');
    await app.typeInto('.ProseMirror', 'Lanterns over the harbour');
    await sleep(800); // the page saves after a moment of quiet
    await backToList(app);
    await waitFor(async () => (await cardsWith(app, 'Lanterns over the harbour')).length === 1, {
      what: 'the new card',
    });

    const rows = await waitFor(
      async () => {
        const all = await service.notes();
        return all.length === 2 ? all : null;
      },
      { what: 'two notes on the service (the welcome note and the new one)' },
    );
    for (const row of rows) {
      assert.ok(isEncrypted(row.title) && isEncrypted(row.content), 'stored encrypted');
    }
    assert.ok(!JSON.stringify(rows).includes('Lanterns'));

    const folder = join(app.dataDir, 'notes');
    assert.ok(folder.startsWith(app.home), 'the notes folder is under the test home');
    const file = await waitFor(
      async () => {
        for (const name of (await readdir(folder)).filter((n) => n.endsWith('.md'))) {
          if ((await readFile(join(folder, name), 'utf8')).includes('Lanterns over the harbour')) {
            return name;
          }
        }
        return null;
      },
      { what: 'the markdown file of the new note' },
    );
    assert.match(file, /\.md$/);
  });

  test('a Quick Capture appears on the open list without a reload', async () => {
    await app.execute('window.__sameDocument = true;');
    await xdotool('key', '--clearmodifiers', 'ctrl+shift+space');
    await waitFor(
      () => xdotool('search', '--onlyvisible', '--name', '^Quick Capture$').catch(() => null),
      { timeout: 8000, what: 'the capture panel' },
    );
    await sleep(1500); // the page focuses its field once it is shown
    await xdotool('type', '--delay', '20', 'Captured on the ferry');
    await xdotool('key', '--clearmodifiers', 'ctrl+Return');
    await waitFor(async () => (await cardsWith(app, 'Captured on the ferry')).length === 1, {
      what: 'the captured card in the main window',
    });
    assert.equal(await app.execute('return window.__sameDocument === true;'), true);
  });

  test('a markdown file sent to the running application opens in the editor, once', async () => {
    const path = join(home, 'Field notes.md');
    await writeFile(path, '# Field notes\n\nWritten far from the app.\n');
    for (let round = 0; round < 2; round++) {
      const second = await runApp(app.env, [path]);
      assert.equal(second.code, 0, second.stderr);
      await waitFor(async () => (await readyEditorText(app))?.includes('Written far from the app.'), {
        timeout: 20000,
        what: 'the opened file in the editor',
      });
      assert.match(await hash(app), /^#\/note\//);
      await backToList(app);
      assert.equal((await cardsWith(app, 'Field notes')).length, 1, `round ${round + 1}`);
    }
  });

  test('a long note draws only what is near the view, and its far end can be reached and typed at', async () => {
    const path = join(home, 'Long walk.md');
    const paragraphs = Array.from({ length: 1200 }, (_, i) => `Paragraph ${i} of a long walk, with a sentence or two of ordinary words.`);
    await writeFile(path, paragraphs.join('\n\n'));
    const opened = await runApp(app.env, [path]);
    assert.equal(opened.code, 0, opened.stderr);
    await waitFor(async () => (await readyEditorText(app))?.includes('Paragraph 0 of a long walk'), {
      timeout: 20000,
      what: 'the long note in the editor',
    });
    const drawing = () =>
      app.execute(`const blocks = [...document.querySelector('.ProseMirror').children];
        const inView = blocks.filter((b) => { const r = b.getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight; });
        return { standIns: blocks.filter((b) => b.classList.contains('tdl-stand-in')).length,
                 undrawnInView: inView.filter((b) => b.classList.contains('tdl-stand-in')).length,
                 inView: inView.map((b) => b.textContent) };`);
    const atStart = await drawing();
    assert.ok(atStart.standIns > 1000, `far blocks stand in (${atStart.standIns})`);
    assert.equal(atStart.undrawnInView, 0);

    const [CONTROL, END] = ['\uE009', '\uE010'];
    await app.typeInto('.ProseMirror', `${CONTROL}${END}${CONTROL}`);
    await app.typeInto('.ProseMirror', ' The end.');
    await waitFor(async () => (await editorText(app))?.includes('Paragraph 1199 of a long walk, with a sentence or two of ordinary words. The end.'), {
      what: 'the text typed at the far end',
    });
    await waitFor(async () => {
      const atEnd = await drawing();
      return atEnd.undrawnInView === 0 && atEnd.inView.some((t) => t.startsWith('Paragraph 1199'));
    }, { what: 'the far end drawn in view' });
    await backToList(app);
  });

  test('Edit › Copy then Edit › Paste puts the copied text into the editor', async () => {
    assert.ok(await clickButton(app, 'New note'));
    await waitForEditor(app);
    await app.typeInto('.ProseMirror', 'Tide tables');
    await waitFor(async () => (await editorText(app))?.includes('Tide tables'), { what: 'the text' });
    // Select the word "Tide" with the keyboard, copy it, then paste it at the end of the line.
    const [HOME, END, SHIFT, RIGHT] = ['\uE011', '\uE010', '\uE008', '\uE014'];
    await app.typeInto('.ProseMirror', `${HOME}${SHIFT}${RIGHT.repeat(4)}${SHIFT}`);
    await waitFor(() => app.execute('return String(getSelection()) === "Tide";'), {
      what: 'the selected word',
    });
    await menuAction(app, 'copy');
    await app.typeInto('.ProseMirror', END);
    await menuAction(app, 'paste');
    await waitFor(async () => (await editorText(app))?.includes('Tide tablesTide'), {
      timeout: 5000,
      what: 'the pasted text',
    });
    await backToList(app);
  });

  test('the library offers the default app and the update; the account window has the About page', async () => {
    const text = () => app.execute('return document.body.innerText;');
    await waitFor(async () => (await text()).includes(' files in Tindral by default?'), {
      what: 'the default-app banner',
    });
    await waitFor(async () => (await text()).includes('Update to 9.9.9'), {
      timeout: 15000,
      what: 'the update button in the sidebar',
    });

    assert.ok(await clickButton(app, 'Open user menu'));
    await waitFor(() => clickButton(app, 'Manage account'), { what: 'the account menu' });
    await waitFor(() => clickButton(app, 'About'), { what: 'the account window' });
    await waitFor(async () => (await text()).includes('App version and build details.'), {
      what: 'the About page',
    });
    const rows = await waitFor(
      () =>
        app.execute(`const rows = [...document.querySelectorAll('dt')].map((dt) => [dt.innerText, dt.nextElementSibling?.innerText]);
          return rows.some(([, v]) => /^\\d+\\.\\d+\\.\\d+/.test(v || '')) ? Object.fromEntries(rows) : null;`),
      { what: 'the version row' },
    );
    assert.equal(rows.Platform, 'Desktop app');
    assert.equal(rows.Identifier, 'com.tindral.desktop');
    assert.ok((await text()).includes('Set Tindral as default'));
    await screenshot('about-desktop');
    await app.typeInto('body', '\uE00C'); // Escape closes the account window
    await waitFor(async () => !(await text()).includes('App version and build details.'), {
      what: 'the account window to close',
    });
  });

  test("the menu's Check for Updates… and Open Notes Folder are carried out by the page", async () => {
    const text = () => app.execute('return document.body.innerText;');
    await menuAction(app, 'menu-item', 'menu.check_for_updates');
    await waitFor(async () => (await text()).includes('Tindral 9.9.9 is available'), {
      what: 'the update notice',
    });

    // No file manager answers on the test's bus, so the folder is shown in its parent.
    const shown = await installStandInApp(home, 'stand-in-files', ['inode/directory']);
    await menuAction(app, 'menu-item', 'menu.open_notes_folder');
    const [target] = await waitFor(async () => ((await shown()).length ? shown() : null), {
      what: 'the file manager to be asked',
    });
    const folder = target.startsWith('file:') ? decodeURIComponent(new URL(target).pathname) : target;
    assert.equal(folder.replace(/\/$/, ''), app.dataDir);
    assert.ok((await readdir(app.dataDir)).includes('notes'));
  });

  test('a markdown file given at launch opens in the editor of the signed-in workspace, once', async () => {
    await app.close();
    const path = join(home, 'Morning pages.markdown');
    await writeFile(path, '# Morning pages\n\nOpened with the app.\n');
    app = await launchApp({ home, args: [path], env });
    await waitFor(async () => (await editorText(app))?.includes('Opened with the app.'), {
      timeout: 30000,
      what: 'the file given at launch in the editor',
    });
    await backToList(app);
    await waitForList(app);
    await sleep(500);
    assert.equal((await cardsWith(app, 'Morning pages')).length, 1);

    const second = await runApp(app.env, [path]);
    assert.equal(second.code, 0, second.stderr);
    await waitFor(async () => (await editorText(app))?.includes('Opened with the app.'), {
      what: 'the same file again',
    });
    await backToList(app);
    assert.equal((await cardsWith(app, 'Morning pages')).length, 1);
  });

  test("another editor's save of an open note's file, typed over in the page, waits on the note's card", async () => {
    const stamps = async () => (await service.notes()).map((row) => row.updatedAt).sort();
    const count = (await stamps()).length;
    assert.ok(await clickButton(app, 'New note'));
    await waitForEditor(app);
    await app.typeInto('.ProseMirror', 'Tide tables at dawn');
    const folder = join(app.dataDir, 'notes');
    const file = await waitFor(
      async () => {
        for (const name of (await readdir(folder)).filter((n) => n.endsWith('.md'))) {
          if ((await readFile(join(folder, name), 'utf8')).includes('Tide tables at dawn')) return name;
        }
        return null;
      },
      { what: "the new note's file" },
    );
    // A sync (what the sync line does when clicked) leaves the note in agreement with the service.
    const syncNow = () => app.execute(`window.dispatchEvent(new Event('force-sync'));`);
    const toSync = () => app.execute(`return /\\d+ to sync/.test(document.body.innerText);`);
    await waitFor(async () => (await stamps()).length === count + 1, { what: 'the new note on the service' });
    await syncNow();
    await waitFor(async () => !(await toSync()), { what: 'nothing left to sync' });
    const before = (await stamps()).join();
    // The page stays open while another editor saves the file; the next sync takes the save in and sends it.
    await writeFile(join(folder, file), 'Tide tables at dawn, corrected in another editor\n');
    await syncNow();
    await waitFor(async () => (await stamps()).join() !== before, { timeout: 20000, what: 'the taken-in text sent' });
    // The page still shows its own text: what is typed there now was typed over that.
    await app.typeInto('.ProseMirror', ' and dusk');
    await waitFor(
      () => app.execute(`return document.body.innerText.includes('This note changed in another editor');`),
      { timeout: 20000, what: "the conflict card for the other editor's save" },
    );
    assert.equal(await readFile(join(folder, file), 'utf8'), 'Tide tables at dawn, corrected in another editor\n');
    // The editor's introduction, when this test runs on its own.
    if (await clickButton(app, 'Begin writing')) {
      await waitFor(() => app.execute(`return !document.querySelector('[class*="tdl-intro-layer"]');`), { what: 'the intro to close' });
    }
    await screenshot('folder-conflict');
    assert.ok(await clickButton(app, 'Keep both', '.tdl-workspace-editor'));
    await waitFor(
      async () => {
        const texts = await Promise.all(
          (await readdir(folder)).filter((n) => n.endsWith('.md')).map((n) => readFile(join(folder, n), 'utf8')),
        );
        return texts.some((t) => t.includes('Tide tables at dawn and dusk')) && texts.some((t) => t.includes('corrected in another editor'));
      },
      { what: 'both texts in the notes folder' },
    );
    // The copy kept as a new note opens in the editor.
    await waitFor(async () => (await editorText(app))?.includes('corrected in another editor'), {
      what: 'the kept copy open in the editor',
    });
    await backToList(app);
  });
});
