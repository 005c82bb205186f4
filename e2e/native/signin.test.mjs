// Signing the desktop app in through the browser, with the real notes service: the ticket link
// from the browser page reaches the app by a second launch, the session cookie kept by the
// host's sign-in proxy outlives a restart, and a spent ticket is refused.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rm, stat, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchApp, runApp, sleep, waitFor } from './harness.mjs';
import {
  ADA,
  PORT,
  hash,
  pageText,
  startHandOffBrowser,
  startService,
  waitForSignInScreen,
} from './notesService.mjs';

// The session as the host's sign-in proxy sees it: the user, or null when signed out.
async function proxiedSession(app) {
  const answer = await app.bridge('clerk_fetch', {
    method: 'GET',
    url: `http://auth.localhost:${PORT}/v1/session`,
    headers: [['accept', 'application/json']],
    body: null,
  });
  assert.ok(answer.ok, answer.error);
  return answer.ok.status === 200 ? JSON.parse(answer.ok.body).user : null;
}

// E2E_SCREENSHOT_DIR=DIR saves the whole screen there, once painting has caught up with the page.
async function screenshot(name) {
  const dir = process.env.E2E_SCREENSHOT_DIR;
  if (!dir) return;
  await sleep(4000);
  execFileSync('import', ['-window', 'root', join(dir, `${name}.png`)]);
}

describe('signing in through the browser', () => {
  let service;
  let handOff;
  let home;
  let link;

  before(async () => {
    service = await startService();
    handOff = await startHandOffBrowser(service);
  });
  after(async () => {
    await handOff?.close();
    await service?.stop();
    if (home) await rm(home, { recursive: true, force: true });
  });

  test('the ticket link from the browser signs the app in and lands on the library', async () => {
    const app = await launchApp();
    app.keepHome = true;
    home = app.home;
    try {
      await waitForSignInScreen(app);

      // The browser's part: sign in on the hand-off page and take the link it offers.
      link = await handOff.ticketLink();
      assert.match(link, /^tindral:\/\/auth\?ticket=/);

      const second = await runApp(app.env, [link]);
      assert.equal(second.code, 0, second.stderr);
      await waitFor(async () => (await hash(app)) === '#/home', { timeout: 30000, what: '/home' });
      assert.ok(!(await pageText(app)).includes('Continue in browser'));
      assert.equal((await proxiedSession(app))?.primaryEmail, ADA.email);
      await waitFor(
        async () => {
          const text = (await pageText(app)).trim();
          return text !== '' && !text.startsWith('Loading');
        },
        { timeout: 30000, what: 'the workspace to draw' },
      );
      await screenshot('signed-in');

      const cookies = join(app.dataDir, 'clerk-cookies.json');
      assert.equal((await stat(cookies)).mode & 0o777, 0o600);
      assert.match(await readFile(cookies, 'utf8'), /"name":"tdl_session"/);
    } finally {
      await app.close();
    }
  });

  test('after a restart the app is still signed in without any screen', async () => {
    assert.ok(home, 'needs the signed-in home of the previous test');
    const app = await launchApp({ home });
    try {
      let sawSignIn = false;
      await waitFor(
        async () => {
          sawSignIn ||= (await pageText(app)).includes('Continue in browser');
          return (await hash(app)) === '#/home';
        },
        { timeout: 30000, interval: 50, what: '/home after the restart' },
      );
      assert.equal(sawSignIn, false, 'the sign-in screen was shown');
      assert.equal((await proxiedSession(app))?.primaryEmail, ADA.email);
    } finally {
      await app.close();
    }
  });

  test('a ticket that was already used shows the failure', async () => {
    assert.ok(link, 'needs the ticket link of the first test');
    const app = await launchApp();
    try {
      await waitForSignInScreen(app);
      const second = await runApp(app.env, [link]);
      assert.equal(second.code, 0, second.stderr);
      await waitFor(async () => (await pageText(app)).includes('Sign-in failed: '), {
        timeout: 30000,
        what: 'the failure text',
      });
      assert.equal(await hash(app), '#/login');
      assert.equal(await proxiedSession(app), null);
    } finally {
      await app.close();
    }
  });
});
