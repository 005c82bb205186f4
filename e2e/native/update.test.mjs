// The updater with the real application: a package signed with the minisign tool is found,
// downloaded with progress and put in place of the program; a tampered package is refused and
// a feed that is a web page gives the decoding error the interface turns into its hint.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { binary, launchApp, waitFor } from './harness.mjs';

const run = promisify(execFile);

describe('updater', () => {
  let dir;
  let app;
  let server;
  const routes = {};
  const program = () => join(dir, 'tindral');

  before(async () => {
    dir = await mkdtemp(join(tmpdir(), 'tindral-native-update-'));
    await run('minisign', ['-G', '-W', '-p', join(dir, 'release.pub'), '-s', join(dir, 'release.key')]);
    const pkg = join(dir, 'package');
    // The "new version": a program that leaves a mark in its home folder when it runs.
    await writeFile(pkg, '#!/bin/sh\necho "tindral 0.2.0" > "$HOME/relaunched"\n');
    await run('minisign', ['-S', '-W', '-s', join(dir, 'release.key'), '-m', pkg, '-t', 'tindral 0.2.0']);
    routes['/package'] = await readFile(pkg);
    routes['/tampered'] = Buffer.from('#!/bin/sh\necho "something else"\n');
    const signature = await readFile(`${pkg}.minisig`, 'utf8');
    const feed = (url) => JSON.stringify({ version: '0.2.0', notes: 'New things', url, signature });

    server = createServer((req, res) => {
      const body = routes[req.url];
      if (body === undefined) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'content-length': Buffer.byteLength(body) }).end(body);
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    const base = `http://127.0.0.1:${server.address().port}`;
    routes['/updates/latest.json'] = feed(`${base}/package`);
    routes['/tampered.json'] = feed(`${base}/tampered`);
    routes['/site.html'] = '<!doctype html><html><body>Tindral</body></html>';

    await copyFile(binary, program());
    const publicKey = (await readFile(join(dir, 'release.pub'))).toString('base64');
    app = await launchApp({
      program: program(),
      env: { TINDRAL_UPDATE_FEED: `${base}/updates/latest.json`, TINDRAL_UPDATE_PUBKEY: publicKey },
    });
    app.base = base;
  });

  after(async () => {
    await app?.close();
    server?.close();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  const setFeed = (path) => {
    routes['/updates/latest.json'] = routes[path];
  };

  test('finds the newer build in the feed', async () => {
    assert.deepEqual(await app.bridge('updater.check'), {
      ok: { version: '0.2.0', body: 'New things', date: null },
    });
  });

  test('a package whose signature does not verify is never installed', async () => {
    const feed = routes['/updates/latest.json'];
    setFeed('/tampered.json');
    try {
      const refused = await app.bridge('updater.install');
      assert.match(refused.error, /^update package refused: signature does not verify/);
      assert.deepEqual(await readFile(program()), await readFile(binary));
    } finally {
      routes['/updates/latest.json'] = feed;
    }
  });

  test('downloads with progress, verifies and replaces the program', async () => {
    await app.execute(`window.__progress = [];
      window.addEventListener('tindral-host-event', (e) => {
        if (e.detail.event === 'tindral://updater-progress') window.__progress.push(e.detail.payload);
      });`);
    assert.deepEqual(await app.bridge('updater.install'), { ok: null });
    assert.deepEqual(await readFile(program()), routes['/package']);
    const events = await waitFor(
      async () => {
        const seen = await app.execute('return window.__progress');
        return seen.at(-1)?.event === 'Finished' && seen;
      },
      { what: 'the download events' },
    );
    assert.deepEqual(events[0], { event: 'Started', contentLength: routes['/package'].length });
    const received = events.filter((e) => e.event === 'Progress').reduce((n, e) => n + e.chunkLength, 0);
    assert.equal(received, routes['/package'].length);
  });

  test('a feed that answers a web page fails with the decoding error', async () => {
    setFeed('/site.html');
    const answer = await app.bridge('updater.check');
    assert.match(answer.error, /^error decoding response body/);
  });

  test('relaunching starts the installed program', async () => {
    app.bridge('process.relaunch').catch(() => {}); // the page goes away with the process
    const mark = join(app.home, 'relaunched');
    await waitFor(() => readFile(mark, 'utf8').then((t) => t === 'tindral 0.2.0\n'), {
      what: 'the installed program to run',
    });
  });
});
