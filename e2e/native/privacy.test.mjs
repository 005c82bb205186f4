// What the host keeps from other people and other programs: the application data folder is
// readable by its owner only, and the sign-in proxy reaches nothing but the sign-in origin.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launchApp, waitFor } from './harness.mjs';

let app;
let home;
before(async () => {
  // An earlier run left the data folder open to everyone.
  home = await mkdtemp(join(tmpdir(), 'tindral-native-'));
  await mkdir(join(home, '.local/share/com.tindral.desktop'), { recursive: true, mode: 0o755 });
  app = await launchApp({ home });
  await waitFor(() => app.execute('return document.readyState === "complete"'), { what: 'the page' });
});
after(async () => {
  await app?.close();
  if (home) await rm(home, { recursive: true, force: true });
});

test('the application data folder is private to the user', async () => {
  assert.equal((await stat(app.dataDir)).mode & 0o777, 0o700);
});

test('the sign-in proxy refuses another port of the sign-in host and never reaches it', async () => {
  let reached = 0;
  const other = createServer((request, response) => {
    reached += 1;
    response.setHeader('set-cookie', 'planted=1; Max-Age=3600');
    response.end('another service');
  });
  await new Promise((ok) => other.listen(0, '127.0.0.1', ok));
  try {
    const answer = await app.bridge('clerk_fetch', {
      method: 'GET',
      url: `http://auth.localhost:${other.address().port}/`,
      headers: [],
      body: null,
    });
    assert.match(answer.error ?? '', /url not allowed/);
    assert.equal(reached, 0);
  } finally {
    await new Promise((ok) => other.close(ok));
  }
});
