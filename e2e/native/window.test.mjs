// The main window: the interface it renders, the start-page fallback and the bridge's safety.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchApp, waitFor } from './harness.mjs';

describe('main window', () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(() => app?.close());

  test('renders the interface root from the application origin', async () => {
    assert.match(await app.url(), /^tindral-app:\/\/app\/index\.html/);
    // The page shell's splash sits in #root until the interface's scripts render over it, so
    // this also shows that scripts and styles were served with types WebKit accepts.
    await waitFor(
      () =>
        app.execute(`const root = document.querySelector('#root');
                     return !!root && root.children.length > 0 && !root.querySelector('.tdl-splash')
                       && document.styleSheets.length > 0;`),
      { what: 'the interface to replace the splash in #root' },
    );
    assert.deepEqual(
      await app.execute(
        'const host = window.__TINDRAL_HOST__; return { label: host.label, leave: typeof host.leave };',
      ),
      { label: 'main', leave: 'function' },
    );
  });

  test('a client-side route path answers the start page with the content policy', async () => {
    const answer = await app.executeAsync(
      `const done = arguments[0];
       Promise.all([fetch('/note/some-slug'), fetch('/index.html')])
         .then(async ([route, index]) => done({
           status: route.status,
           type: route.headers.get('content-type'),
           csp: route.headers.get('content-security-policy'),
           same: (await route.text()) === (await index.text()),
         }), (e) => done({ error: String(e) }));`,
    );
    assert.equal(answer.status, 200);
    assert.equal(answer.type, 'text/html');
    assert.equal(answer.same, true);
    assert.match(answer.csp, /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval';/);
  });

  test('the page reaches a loopback service across origins', async () => {
    const seen = [];
    const server = createServer((req, res) => {
      seen.push(`${req.method} ${req.headers.origin}`);
      res.setHeader('Access-Control-Allow-Origin', req.headers.origin ?? '*');
      res.setHeader('Access-Control-Allow-Headers', 'content-type, authorization');
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PATCH, DELETE');
      res.end(req.method === 'OPTIONS' ? '' : JSON.stringify({ pong: true }));
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    try {
      const answer = await app.executeAsync(
        `const done = arguments[1];
         fetch(arguments[0], { method: 'POST', headers: { 'content-type': 'application/json',
           authorization: 'Bearer t' }, body: '{}' })
           .then((r) => r.json()).then(done, (e) => done({ error: String(e) }));`,
        [`http://127.0.0.1:${server.address().port}/api/ping`],
      );
      assert.deepEqual(answer, { pong: true });
      assert.deepEqual(seen, ['OPTIONS tindral-app://app', 'POST tindral-app://app']);
    } finally {
      server.close();
    }
  });

  test('commands answer values, and unknown names the unknown-command error', async () => {
    const info = await app.bridge('app.info');
    assert.deepEqual(
      { ...info.ok, runtimeVersion: typeof info.ok.runtimeVersion },
      { name: 'Tindral', version: '0.1.13', identifier: 'com.tindral.desktop', runtimeVersion: 'string' },
    );
    assert.deepEqual(await app.bridge('path.app_data_dir'), { ok: app.dataDir });
    assert.deepEqual(await app.bridge('no_such_command'), { error: 'unknown command: no_such_command' });
  });

  test('the file system stays inside home', async () => {
    const inside = join(app.home, 'notes', 'a.md');
    assert.deepEqual(await app.bridge('fs.mkdir', { path: join(app.home, 'notes') }), { ok: null });
    assert.deepEqual(await app.bridge('fs.write_text_file', { path: inside, contents: '# Hi\n' }), {
      ok: null,
    });
    assert.equal(await readFile(inside, 'utf8'), '# Hi\n');

    for (const path of ['/etc/passwd', join(app.home, '..', 'escape.md')]) {
      assert.deepEqual(await app.bridge('fs.read_text_file', { path }), {
        error: `path not allowed: ${path}`,
      });
      assert.deepEqual(await app.bridge('fs.write_text_file', { path, contents: 'x' }), {
        error: `path not allowed: ${path}`,
      });
    }
  });

  test('a frame without the page script is refused', async () => {
    const answer = await app.executeAsync(
      `const done = arguments[0];
       const frame = document.createElement('iframe');
       frame.srcdoc = '<p>frame</p>';
       frame.onload = () => frame.contentWindow.webkit.messageHandlers.tindral
         .postMessage({ cmd: 'app.info' })
         .then((ok) => done({ ok }), (e) => done({ error: String(e.message) }))
         .finally(() => frame.remove());
       document.body.appendChild(frame);`,
    );
    assert.deepEqual(answer, { error: 'forbidden origin' });
  });
});
