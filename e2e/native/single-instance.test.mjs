// Launching again hands over to the running instance; opened files and links become the
// deep-link set.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { test } from 'node:test';

import { binary, launchApp, runApp, sleep, waitFor } from './harness.mjs';

const template = resolve(dirname(fileURLToPath(import.meta.url)), '../../host/linux/tindral.desktop');

async function blurMain(app) {
  assert.deepEqual(await app.bridge('window.show', { label: 'capture' }), { ok: null });
  assert.deepEqual(await app.bridge('window.set_focus', { label: 'capture' }), { ok: null });
  await waitFor(async () => !(await app.execute('return document.hasFocus()')), {
    what: 'main to lose focus',
  });
}

for (const bus of [true, false]) {
  const how = bus ? 'on the session bus' : 'without a session bus (socket fallback)';

  test(`a second launch ${how} focuses the first and ends`, async () => {
    const app = await launchApp({ bus });
    try {
      await blurMain(app);
      await app.execute(`window.__events = [];
        window.addEventListener('tindral-host-event', (e) => window.__events.push(e.detail));`);

      const second = await runApp(app.env, ['tindral://auth?ticket=t-1']);
      assert.equal(second.code, 0, second.stderr);

      await waitFor(() => app.execute('return document.hasFocus()'), { what: 'main focused' });
      assert.deepEqual(await app.bridge('deep_link.get_current'), { ok: ['tindral://auth?ticket=t-1'] });
      const events = await app.execute('return window.__events');
      assert.deepEqual(
        events.filter((e) => e.event === 'tindral://deep-link'),
        [{ event: 'tindral://deep-link', payload: ['tindral://auth?ticket=t-1'] }],
      );
      assert.ok(events.some((e) => e.event === 'tindral://window-focus' && e.payload === true));
    } finally {
      await app.close();
    }
  });
}

test('a markdown file given to a cold start is in the deep-link set', async () => {
  const file = join('/tmp', 'tindral e2e', 'Draft #1.md');
  const app = await launchApp({ args: [file] });
  try {
    const expected = pathToFileURL(file).href;
    assert.deepEqual(await app.bridge('deep_link.get_current'), { ok: [expected] });
    assert.deepEqual(await app.bridge('deep_link.get_current'), { ok: [expected] }); // still there
  } finally {
    await app.close();
  }
});

test('a tindral link opened through the desktop entry reaches the running instance', async () => {
  const app = await launchApp();
  try {
    const apps = join(app.home, '.local/share/applications');
    await mkdir(apps, { recursive: true });
    const entry = (await readFile(template, 'utf8')).replace('@TINDRAL_EXEC@', binary);
    await writeFile(join(apps, 'com.tindral.desktop.desktop'), entry);
    const run = promisify(execFile);
    await run('gio', ['mime', 'x-scheme-handler/tindral', 'com.tindral.desktop.desktop'], {
      env: app.env,
    });
    await run('gio', ['open', 'tindral://auth?ticket=from-desktop'], { env: app.env });
    await waitFor(
      async () => {
        const current = await app.bridge('deep_link.get_current');
        return current.ok?.[0] === 'tindral://auth?ticket=from-desktop';
      },
      { what: 'the link in the deep-link set' },
    );
  } finally {
    await app.close();
  }
});

test('without a bus, a launch handed over by another user is ignored', async () => {
  const app = await launchApp({ bus: false });
  try {
    const digest = createHash('sha256').update(app.dataDir).digest('hex').slice(0, 16);
    const name = `com.tindral.desktop-${process.getuid()}-${digest}`;
    // Node cannot name an abstract socket by its exact length; the system Python can.
    const send = (ticket, asNobody) => {
      const client =
        'import socket, sys\n' +
        's = socket.socket(socket.AF_UNIX)\n' +
        's.connect("\\0" + sys.argv[1])\n' +
        `s.sendall(b'{"uris": ["tindral://auth?ticket=${ticket}"]}\\n')\n`;
      const python = ['/usr/bin/python3', '-c', client, name];
      const user = asNobody ? ['--reuid=65534', '--regid=65534', '--clear-groups'] : [];
      try {
        execFileSync('setpriv', [...user, ...python], { stdio: 'ignore' });
      } catch (error) {
        if (!asNobody) throw error; // the instance may hang up on a stranger mid-message
      }
    };
    // As "nobody": the socket is reachable, but the message must not count.
    send('forged', true);
    await sleep(1000);
    assert.deepEqual(await app.bridge('deep_link.get_current'), { ok: null });
    // The same message from this user does count, so the name above is the right one.
    send('genuine', false);
    await waitFor(async () => (await app.bridge('deep_link.get_current')).ok !== null, {
      what: 'the genuine hand-over',
    });
    assert.deepEqual(await app.bridge('deep_link.get_current'), {
      ok: ['tindral://auth?ticket=genuine'],
    });
  } finally {
    await app.close();
  }
});
