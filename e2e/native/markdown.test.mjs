// The default markdown application commands against private XDG folders: the question, the
// change and what the change writes for other programs to read.
import assert from 'node:assert/strict';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';

import { binary, launchApp } from './harness.mjs';

const ENTRY = 'com.tindral.desktop.desktop';
// The build writes the desktop entry beside bin/.
const builtEntry = join(dirname(dirname(binary)), ENTRY);

async function launchWithXdg({ installEntry }) {
  const home = await mkdtemp(join(tmpdir(), 'tindral-native-'));
  const data = join(home, '.local/share');
  const config = join(home, '.config');
  await mkdir(join(data, 'applications'), { recursive: true });
  await mkdir(config, { recursive: true });
  if (installEntry) await copyFile(builtEntry, join(data, 'applications', ENTRY));
  const app = await launchApp({
    home,
    env: { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config },
  });
  return { app, home, config };
}

describe('default markdown application', () => {
  const homes = [];
  after(() => Promise.all(homes.map((h) => rm(h, { recursive: true, force: true }))));

  test('with the entry installed: not the default, then set, then the default', async () => {
    const { app, home, config } = await launchWithXdg({ installEntry: true });
    homes.push(home);
    try {
      assert.deepEqual(await app.bridge('is_default_markdown_handler'), { ok: false });
      assert.deepEqual(await app.bridge('set_default_markdown_handler'), { ok: null });
      assert.deepEqual(await app.bridge('is_default_markdown_handler'), { ok: true });
      const mimeapps = await readFile(join(config, 'mimeapps.list'), 'utf8');
      assert.match(mimeapps, /^text\/markdown=com\.tindral\.desktop\.desktop;?$/m);
    } finally {
      await app.close();
    }
  });

  test('without the entry the change is refused with a reason and the question stays false', async () => {
    const { app, home } = await launchWithXdg({ installEntry: false });
    homes.push(home);
    try {
      const refused = await app.bridge('set_default_markdown_handler');
      assert.match(refused.error, /com\.tindral\.desktop\.desktop is not installed/);
      assert.deepEqual(await app.bridge('is_default_markdown_handler'), { ok: false });
    } finally {
      await app.close();
    }
  });
});
