// Quick Capture with the real application: the global shortcut toggles the panel, a save lands
// in the vault that the main window reads, and every show puts the panel back in the middle.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { launchApp, waitFor } from './harness.mjs';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args)).stdout.trim();

// The panel's X window id while it is mapped, else null.
async function visiblePanel() {
  try {
    return (await xdotool('search', '--onlyvisible', '--name', '^Quick Capture$')).split('\n')[0];
  } catch {
    return null; // xdotool search exits with 1 when nothing matches
  }
}

async function panelGeometry(id) {
  const out = await xdotool('getwindowgeometry', '--shell', id);
  return Object.fromEntries(out.split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

async function assertCentred(id) {
  const [screenW, screenH] = (await xdotool('getdisplaygeometry')).split(' ').map(Number);
  await waitFor(
    async () => {
      const g = await panelGeometry(id);
      return Math.abs(g.X + g.WIDTH / 2 - screenW / 2) <= 2 && Math.abs(g.Y + g.HEIGHT / 2 - screenH / 2) <= 2;
    },
    { what: 'the panel to sit in the middle of the screen' },
  );
  const g = await panelGeometry(id);
  assert.deepEqual([g.WIDTH, g.HEIGHT], [560, 260]);
}

const toggle = () => xdotool('key', '--clearmodifiers', 'ctrl+shift+space');
// Shows the panel and waits until it has the keyboard: keys sent before that go to whichever
// window had it, which on a busy machine can be well after the panel appeared.
const showPanel = async () => {
  await toggle();
  const id = await waitFor(visiblePanel, { what: 'the capture panel to show' });
  await waitFor(async () => (await xdotool('getwindowfocus')) === id, {
    what: 'the capture panel to take the keyboard',
  });
  return id;
};
const waitHidden = () => waitFor(async () => (await visiblePanel()) === null, { what: 'the panel to hide' });

// Every vault record, read through the main window's page.
const vaultRecords = (app) =>
  app.executeAsync(`const done = arguments[0];
    const open = indexedDB.open('tindral-notes-vault');
    open.onerror = () => done([]);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('notes')) { db.close(); done([]); return; }
      const all = db.transaction('notes').objectStore('notes').getAll();
      all.onsuccess = () => { db.close(); done(all.result); };
      all.onerror = () => { db.close(); done([]); };
    };`);

describe('quick capture', () => {
  let app;
  before(async () => {
    app = await launchApp();
    await waitFor(
      () => app.execute(`const r = document.querySelector('#root');
                         return !!r && r.children.length > 0 && !r.querySelector('.tdl-splash');`),
      { what: 'the main interface' },
    );
    // Count the vault-changed announcements the main window receives.
    await app.execute(`window.__vaultChanges = 0;
      window.addEventListener('tindral-host-event', (e) => {
        if (e.detail && e.detail.event === 'tindral://vault-notes-changed') window.__vaultChanges++;
      });`);
  });
  after(() => app?.close());

  test('starts hidden; the shortcut shows it centred and hides it again', async () => {
    assert.equal(await visiblePanel(), null);
    const id = await showPanel();
    await assertCentred(id);
    await toggle();
    await waitHidden();
  });

  test('typing and Ctrl+Return saves a note the main window hears about', async () => {
    await showPanel();
    await xdotool('type', '--delay', '20', 'Captured thought');
    await xdotool('key', 'Return');
    await xdotool('type', '--delay', '20', 'second line');
    await xdotool('key', '--clearmodifiers', 'ctrl+Return');
    await waitHidden();
    await waitFor(() => app.execute('return window.__vaultChanges > 0'), {
      what: 'the vault-changed event in the main window',
    });
    const records = await vaultRecords(app);
    const saved = records.filter((r) => r.title === 'Captured thought');
    assert.equal(saved.length, 1, `saved: ${JSON.stringify(records.map((r) => [r.title, r.content]))}`);
    assert.equal(saved[0].content, 'Captured thought\nsecond line');
    assert.equal(saved[0].userId, 'device'); // nobody has signed in on this device
    assert.equal(saved[0].dirty, true);
  });

  test('Ctrl+Return on blank text hides the panel and creates nothing', async () => {
    const before = (await vaultRecords(app)).length;
    const changes = await app.execute('return window.__vaultChanges');
    await showPanel();
    await xdotool('type', '   ');
    await xdotool('key', '--clearmodifiers', 'ctrl+Return');
    // A save writes the vault and announces itself before the panel hides, so once it is
    // hidden any note it made is there to be seen.
    await waitHidden();
    assert.equal((await vaultRecords(app)).length, before);
    assert.equal(await app.execute('return window.__vaultChanges'), changes);
  });

  test('a panel moved away comes back centred on the next show', async () => {
    const id = await showPanel();
    await xdotool('windowmove', id, '5', '5');
    await waitFor(async () => (await panelGeometry(id)).X < 50, { what: 'the move' });
    await toggle();
    await waitHidden();
    await assertCentred(await showPanel());
    await toggle();
    await waitHidden();
  });
});
