// Website data outlives the process; closing the main window leaves the process running.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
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

function zombieChildren(pid) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map((name) => {
      try {
        return readFileSync(`/proc/${name}/stat`, 'utf8');
      } catch {
        return '';
      }
    })
    .filter((stat) => {
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return fields[0] === 'Z' && Number(fields[1]) === pid;
    }).length;
}

test('relaunch restarts the same process image cleanly; exit ends it', async () => {
  const app = await launchApp();
  try {
    // The reply never comes: the page goes away with the old image.
    app.bridge('process.relaunch').catch(() => {});
    await waitFor(() => visibleMainWindows(app.pid) === 0, { what: 'the old window to go' }).catch(
      () => {}, // it may already be back
    );
    await waitFor(() => visibleMainWindows(app.pid) === 1, { what: 'the relaunched window' });
    assert.ok(alive(app.pid));
    // Helpers of the old image would stay zombies for good; the new image reaps its own.
    await waitFor(() => zombieChildren(app.pid) === 0, { what: 'no zombie helpers', timeout: 8000 });
  } finally {
    await app.close();
  }

  const other = await launchApp();
  try {
    other.bridge('process.exit', { code: 0 }).catch(() => {});
    await waitFor(() => !alive(other.pid), { what: 'the process to exit' });
  } finally {
    await other.close();
  }
});
