// The last keystrokes in the real application with the real notes service: keys typed right after
// Enter in a new note's title go to the body, and text typed just before Ctrl+Q reaches the
// vault, the note's markdown file and the service before the process ends.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';

import { alive, launchApp, waitFor } from './harness.mjs';
import { signInApp, startHandOffBrowser, startService } from './notesService.mjs';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args)).stdout.trim();

const editorText = (app) =>
  app.execute(`const e = document.querySelector('.ProseMirror'); return e ? e.innerText : null;`);
const titleText = (app) =>
  app.execute(`const t = document.querySelector('.tdl-title-input'); return t ? t.value : null;`);

// The signed-in user's vault records whose body holds `text`, as stored.
const vaultRecordsWith = (app, text) =>
  app.executeAsync(
    `const [text, done] = arguments;
     const scope = localStorage.getItem('tdl:vault-user-id');
     const open = indexedDB.open('tindral-notes-vault');
     open.onerror = () => done([]);
     open.onsuccess = () => {
       const db = open.result;
       const all = db.transaction('notes').objectStore('notes').getAll();
       all.onsuccess = () => {
         db.close();
         done(all.result.filter((r) => r.userId === scope && r.content.includes(text))
           .map(({ id, content, dirty, baseUpdatedAt }) => ({ id, content, dirty, baseUpdatedAt })));
       };
       all.onerror = () => done([]);
     };`,
    [text],
  );

async function clickButton(app, name) {
  const found = await app.execute(
    `const button = [...document.querySelectorAll('button')].find(
       (b) => (b.getAttribute('aria-label') || b.innerText).trim() === arguments[0]);
     if (!button) return false;
     document.querySelectorAll('[data-test-press]').forEach((b) => b.removeAttribute('data-test-press'));
     button.setAttribute('data-test-press', '');
     return true;`,
    [name],
  );
  if (found) await app.clickElement('[data-test-press]');
  return found;
}

async function closeIntro(app, button) {
  await waitFor(() => clickButton(app, button), { timeout: 20000, what: `the "${button}" intro` });
  await waitFor(() => app.execute(`return !document.querySelector('[class*="tdl-intro-layer"]');`), {
    what: 'the intro to close',
  });
}

let service;
let handOff;
let app;
let home;

before(async () => {
  service = await startService();
  handOff = await startHandOffBrowser(service);
  app = await launchApp();
  app.keepHome = true;
  home = app.home;
  await signInApp(app, handOff);
  await closeIntro(app, 'Start with the list');
  await waitFor(() => app.execute(`return document.querySelectorAll('[data-note-card]').length > 0;`), {
    timeout: 30000,
    what: 'the note cards',
  });
});
after(async () => {
  await app?.close();
  await handOff?.close();
  await service?.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

test('keys typed right after Enter in a new title go to the body; text typed just before Ctrl+Q is kept everywhere', async () => {
  assert.ok(await clickButton(app, 'New note'));
  await waitFor(() => app.execute(`return !!document.querySelector('.ProseMirror');`), { what: 'the editor' });
  await closeIntro(app, 'Begin writing');

  // Real key presses at 30 ms a key: the title, Enter, and the body right behind it.
  const main = (await xdotool('search', '--onlyvisible', '--pid', String(app.pid), '--name', '^Tindral$')).split('\n')[0];
  await app.clickElement('.tdl-title-input'); // the intro card took the focus
  await waitFor(() => app.execute(`return document.activeElement?.classList.contains('tdl-title-input');`), {
    what: 'the title to take focus',
  });
  await xdotool('type', '--window', main, '--delay', '30', 'Arrow test');
  await xdotool('key', '--window', main, 'Return');
  await xdotool('type', '--window', main, '--delay', '30', 'If the arrow flies');
  await waitFor(async () => (await editorText(app))?.includes('If the arrow flies'), {
    timeout: 10000,
    what: 'the body text',
  }).catch(async (error) => {
    throw new Error(`${error.message}; title ${JSON.stringify(await titleText(app))}, body ${JSON.stringify(await editorText(app))}`);
  });
  assert.equal(await titleText(app), 'Arrow test');

  const [saved] = await waitFor(
    async () => {
      const records = await vaultRecordsWith(app, 'If the arrow flies');
      return records.length === 1 && !records[0].dirty ? records : null;
    },
    { what: 'the first words saved and pushed' },
  );

  await xdotool('type', '--window', main, '--delay', '30', ' and lands far away');
  await xdotool('key', '--window', main, '--clearmodifiers', 'ctrl+q');
  await waitFor(() => !alive(app.pid), { timeout: 20000, what: 'the process to end' });

  const final = 'If the arrow flies and lands far away';
  const folder = join(app.dataDir, 'notes');
  const files = await Promise.all(
    (await readdir(folder)).filter((n) => n.endsWith('.md')).map((n) => readFile(join(folder, n), 'utf8')),
  );
  assert.ok(files.some((text) => text.includes(final)), 'the markdown file holds the last keystrokes');
  const row = (await service.notes()).find((r) => r.id === saved.id);
  assert.ok(row, 'the service holds the note');
  assert.notEqual(row.updatedAt, saved.baseUpdatedAt, 'the service took a write after the first words');

  await app.close();
  app = await launchApp({ home });
  app.keepHome = true;
  const [kept] = await waitFor(
    async () => {
      const records = await vaultRecordsWith(app, final);
      return records.length === 1 ? records : null;
    },
    { timeout: 30000, what: 'the vault after the relaunch' },
  );
  assert.equal(kept.id, saved.id);
  assert.equal(kept.dirty, false, 'nothing left to push: the service took the last keystrokes before the quit');
  assert.equal(kept.baseUpdatedAt, row.updatedAt, 'the vault text is the version the service holds');
  await waitFor(
    () => app.execute(`return [...document.querySelectorAll('[data-note-card]')].some((c) => c.innerText.includes('Arrow test'));`),
    { timeout: 30000, what: 'the note on the list after the relaunch' },
  );
});
