// The real notes service for native tests, and signing the real application in through it.
//
// The desktop build talks to the notes service at http://127.0.0.1:8787 and to its sign-in
// front end at http://auth.localhost:8787 (build settings), so the service runs on that port.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { bridgeSignInApi, exchange } from '../auth/notesService.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { runApp, waitFor } from './harness.mjs';

const root = resolve(fileURLToPath(import.meta.url), '../../..');
export const PORT = 8787;
export const ADA = {
  email: 'ada@example.com',
  password: 'correct horse battery',
  name: 'Ada Lovelace',
};

function portIsFree(port) {
  return new Promise((ok) => {
    const probe = createServer();
    probe.once('error', () => ok(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => ok(true)));
  });
}

export async function startService() {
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
  const data = await mkdtemp(join(tmpdir(), 'tindral-native-service-'));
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
    /** The note rows the service stores for the account, as they are stored. */
    async notes() {
      const token = execFileSync(bin, ['--data', data, 'token', ADA.email], { encoding: 'utf8' });
      const res = await fetch(`${service.origin}/api/notes`, {
        headers: { Authorization: `Bearer ${token.trim()}` },
      });
      assert.equal(res.status, 200);
      return res.json();
    },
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

/** A browser that signs in on the service's hand-off page; `ticketLink()` answers a fresh link. */
export async function startHandOffBrowser(service) {
  const browser = await launchBrowser();
  await bridgeSignInApi(browser.context, service);
  return {
    async ticketLink() {
      const page = await browser.context.newPage();
      await page.goto(`${service.origin}/desktop-auth`);
      await page.getByLabel('Email address').fill(ADA.email);
      await page.getByLabel('Password').fill(ADA.password);
      await page.getByRole('button', { name: 'Continue' }).click();
      const anchor = page.getByRole('link', { name: 'Open Tindral' });
      await anchor.waitFor();
      const link = await anchor.getAttribute('href');
      await page.close();
      return link;
    },
    close: () => browser.close(),
  };
}

export const pageText = (app) => app.execute('return document.body ? document.body.innerText : ""');
export const hash = (app) => app.execute('return location.hash');

export function waitForSignInScreen(app) {
  return waitFor(async () => (await pageText(app)).includes('Continue in browser'), {
    timeout: 30000,
    what: 'the sign-in screen',
  });
}

/** Signs a freshly launched application in with a ticket link delivered by a second launch. */
export async function signInApp(app, handOff) {
  await waitForSignInScreen(app);
  const second = await runApp(app.env, [await handOff.ticketLink()]);
  assert.equal(second.code, 0, second.stderr);
  await waitFor(async () => (await hash(app)) === '#/home', { timeout: 30000, what: '/home' });
}
