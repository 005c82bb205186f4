// Website data outlives the process; closing the main window leaves the process running.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rm } from 'node:fs/promises';
import { test } from 'node:test';

import { alive, launchApp, runApp, sleep, waitFor } from './harness.mjs';

// Visible top-level windows of the process titled "Tindral" (the main window).
function visibleMainWindows(pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^Tindral$'], {
      encoding: 'utf8',
    }).trim().split('\n').filter(Boolean).length;
  } catch {
    return 0; // xdotool exits 1 when nothing matches
  }
}

test('storage survives a restart, and a closed main window leaves the process running', async () => {
  const first = await launchApp();
  first.keepHome = true;
  const { home } = first;
  try {
    await waitFor(() => first.execute('return document.readyState === "complete"'));
    await first.execute(`localStorage.setItem('tdl-e2e:v1', 'kept');`);
    await first.close();

    const second = await launchApp({ home });
    try {
      await waitFor(() => second.execute('return document.readyState === "complete"'));
      assert.equal(await second.execute(`return localStorage.getItem('tdl-e2e:v1');`), 'kept');

      assert.equal(visibleMainWindows(second.pid), 1);
      await second.closeWindow().catch(() => {}); // the session may end with its window
      await waitFor(() => visibleMainWindows(second.pid) === 0, { what: 'main to close' });
      assert.ok(alive(second.pid), 'the process keeps running for the capture panel');
      const again = await runApp(second.env);
      assert.equal(again.code, 0, again.stderr);
      await sleep(500);
      assert.ok(alive(second.pid));
      assert.equal(visibleMainWindows(second.pid), 0, 'a second launch brings nothing back');
    } finally {
      await second.close();
    }
  } finally {
    await rm(home, { recursive: true, force: true });
  }
});
