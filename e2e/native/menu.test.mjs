// The application menu's own shortcut with the real application: Ctrl+Q ends the process,
// also when pressed in the capture panel.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { test } from 'node:test';

import { alive, launchApp, sleep, waitFor } from './harness.mjs';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args)).stdout.trim();
const visiblePanel = () =>
  xdotool('search', '--onlyvisible', '--name', '^Quick Capture$').catch(() => null);

test('Ctrl+Q in the capture panel quits the application', async () => {
  const app = await launchApp();
  try {
    await sleep(2000);
    await xdotool('key', '--clearmodifiers', 'ctrl+shift+space');
    const panel = await waitFor(visiblePanel, { timeout: 8000, what: 'the capture panel' });
    await sleep(500);
    await xdotool('key', '--window', panel, '--clearmodifiers', 'ctrl+q');
    await waitFor(() => !alive(app.pid), { timeout: 10000, what: 'the process to end' });
  } finally {
    await app.close();
  }
});
