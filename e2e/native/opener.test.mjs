// Links meant for another window leave the application for the system's browser. A stand-in
// browser registered in the test's home records what it was asked to open.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { installStandInApp, launchApp, sleep, waitFor } from './harness.mjs';

let app;
let opened;

async function click(selectorHtml, modifiers = {}) {
  await app.execute(
    `const holder = document.createElement('div');
     holder.innerHTML = arguments[0];
     document.body.appendChild(holder);
     const link = holder.querySelector('a');
     if (link.dataset.handled) link.addEventListener('click', (e) => e.preventDefault());
     link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...arguments[1] }));
     holder.remove();`,
    [selectorHtml, modifiers],
  );
}

before(async () => {
  app = await launchApp();
  opened = await installStandInApp(app.home, 'fake-browser', [
    'x-scheme-handler/http',
    'x-scheme-handler/https',
  ]);
});
after(() => app?.close());

test('the opener hands web addresses to the system and refuses other schemes', async () => {
  assert.deepEqual(await app.bridge('opener.open_url', { url: 'https://example.com/one' }), {
    ok: null,
  });
  await waitFor(async () => (await opened()).includes('https://example.com/one'), {
    what: 'the browser to receive the address',
  });
  assert.deepEqual(await app.bridge('opener.open_url', { url: 'file:///etc/passwd' }), {
    error: 'url not allowed: file:///etc/passwd',
  });
});

test('links for another window open in the browser; others stay with the page', async () => {
  await click('<a href="https://example.com/blank" target="_blank">x</a>');
  await click('<a href="https://example.com/ctrl">x</a>', { ctrlKey: true });
  await click('<a href="https://example.com/shift">x</a>', { shiftKey: true });
  // Not for the system: handled by the page, Alt held, or not a web address.
  await click('<a href="https://example.com/handled" target="_blank" data-handled="1">x</a>');
  await click('<a href="https://example.com/alt" target="_blank">x</a>', { altKey: true });
  await click('<a href="#/home" target="_blank">x</a>');
  // A new window asked for by the page (a user gesture, so no pop-up blocker) is refused and
  // its address goes to the browser.
  await app.execute(
    `const button = document.createElement('button');
     button.id = 'open-window';
     button.textContent = 'open';
     button.style.cssText = 'position:fixed;left:40px;top:120px;width:120px;height:40px;z-index:99999';
     button.addEventListener('click', () => window.open('https://example.com/window-open'));
     document.body.appendChild(button);`,
  );
  await app.clickElement('#open-window');

  const expected = ['blank', 'ctrl', 'shift', 'window-open'].map((p) => `https://example.com/${p}`);
  await waitFor(
    async () => {
      const all = await opened();
      return expected.every((url) => all.includes(url));
    },
    { what: 'the browser to receive the links' },
  );
  await sleep(500);
  const all = await opened();
  for (const url of ['handled', 'alt'].map((p) => `https://example.com/${p}`)) {
    assert.ok(!all.includes(url), `${url} must stay in the page`);
  }
  assert.match(await app.url(), /^tindral-app:\/\/app\/index\.html/);
});
