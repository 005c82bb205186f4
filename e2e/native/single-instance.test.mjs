// Launching again hands over to the running instance; opened files and links become the
// deep-link set.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchApp, runApp, waitFor } from './harness.mjs';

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
