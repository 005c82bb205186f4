// Signing the desktop app in through the browser, with the real notes service: the ticket link
// from the browser page reaches the app by a second launch, the session cookie kept by the
// host's sign-in proxy outlives a restart, and a spent ticket is refused.
//
// The desktop build talks to the notes service at http://127.0.0.1:8787 and to its sign-in
// front end at http://auth.localhost:8787 (build settings), so the service runs on that port.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtemp, rm, stat, readFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { bridgeSignInApi, exchange } from '../auth/notesService.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { launchApp, runApp, sleep, waitFor } from './harness.mjs';

const root = resolve(fileURLToPath(import.meta.url), '../../..');
const PORT = 8787;
const ADA = { email: 'ada@example.com', password: 'correct horse battery', name: 'Ada Lovelace' };

function portIsFree(port) {
  return new Promise((ok) => {
    const probe = createServer();
    probe.once('error', () => ok(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => ok(true)));
  });
}

async function startService() {
  // The connections of a run that just ended hold the port for up to a minute (TIME_WAIT).
  const free = await waitFor(() => portIsFree(PORT), { timeout: 90000, interval: 1000 }).catch(
    () => false,
  );
  if (!free) {
    throw new Error(
      `port ${PORT} is in use: the desktop build reaches the notes service there, so this test ` +
        'needs it free; stop whatever listens on it and run again',
    );
  }
  const bin = resolve(root, process.env.TINDRAL_SERVER_BIN ?? 'build/bin/tindral-server');
  const data = await mkdtemp(join(tmpdir(), 'tindral-native-signin-'));
  const { email, password, name } = ADA;
  execFileSync(bin, ['--data', data, 'user', 'add', email, password, '--name', name], { stdio: 'pipe' });
  const child = spawn(
    bin,
    ['--data', data, '--listen', `127.0.0.1:${PORT}`, '--web-root', join(root, 'dist/web')],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let stderr = '';
  child.stderr.on('data', (c) => (stderr += c));
  const exited = new Promise((ok) => child.once('exit', ok));
  const service = {
    port: PORT,
    origin: `http://127.0.0.1:${PORT}`,
    auth: (options) => exchange(PORT, { ...options, host: 'auth.localhost' }),
    async stop() {
      child.kill('SIGTERM');
      await exited;
      await rm(data, { recursive: true, force: true });
    },
  };
  await waitFor(() => service.auth({ path: '/v1/session' }).then(() => true), {
    timeout: 10000,
    what: `the notes service (${stderr})`,
  }).catch(async (error) => {
    await service.stop();
    throw error;
  });
  return service;
}

const pageText = (app) => app.execute('return document.body ? document.body.innerText : ""');
const hash = (app) => app.execute('return location.hash');

function waitForSignInScreen(app) {
  return waitFor(async () => (await pageText(app)).includes('Continue in browser'), {
    timeout: 30000,
    what: 'the sign-in screen',
  });
}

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
  let browser;
  let home;
  let link;

  before(async () => {
    service = await startService();
    browser = await launchBrowser();
    await bridgeSignInApi(browser.context, service);
  });
  after(async () => {
    await browser?.close();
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
      const page = await browser.context.newPage();
      await page.goto(`${service.origin}/desktop-auth`);
      await page.getByLabel('Email address').fill(ADA.email);
      await page.getByLabel('Password').fill(ADA.password);
      await page.getByRole('button', { name: 'Continue' }).click();
      const anchor = page.getByRole('link', { name: 'Open Tindral' });
      await anchor.waitFor();
      link = await anchor.getAttribute('href');
      assert.match(link, /^tindral:\/\/auth\?ticket=/);
      await page.close();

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
