// Starts the real application under WebKitWebDriver with an isolated home, data folder and
// session bus, and talks to it with plain WebDriver requests.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(import.meta.url), '../../..');
export const binary = process.env.TINDRAL_BINARY ?? join(root, 'build/bin/tindral');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(check, { timeout = 20000, interval = 200, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
    server.on('error', fail);
  });
}

// A private session bus, so that tests never meet each other's instance.
function startBus() {
  return new Promise((ok, fail) => {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    bus.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n')[0];
      if (out.includes('\n')) ok({ bus, address: line.trim() });
    });
    bus.on('error', fail);
    bus.on('exit', (code) => fail(new Error(`dbus-daemon exited with ${code}`)));
  });
}

function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((ok) => {
    child.once('exit', ok);
    child.kill('SIGTERM');
    setTimeout(() => child.kill('SIGKILL'), 3000).unref();
  });
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function killPid(pid) {
  if (!alive(pid)) return;
  process.kill(pid, 'SIGTERM');
  await waitFor(() => !alive(pid), { timeout: 3000, what: `process ${pid} to end` }).catch(() =>
    process.kill(pid, 'SIGKILL'),
  );
}

export { alive };

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value ?? json)}`);
  return json.value;
}

// Launches the application through WebDriver. `args` go to the application's command line,
// `env` adds to its environment.
// `home` reuses a folder from an earlier launch (then the caller removes it).
// `program` runs another copy of the application instead of `binary`.
export async function launchApp({
  args = [],
  bus = true,
  env: extraEnv = {},
  home: reuse,
  program = binary,
} = {}) {
  const home = reuse ?? (await mkdtemp(join(tmpdir(), 'tindral-native-')));
  const dataDir = join(home, '.local/share/com.tindral.desktop');
  const started = bus ? await startBus() : null;
  const env = {
    ...process.env,
    HOME: home,
    TINDRAL_DATA_DIR: dataDir,
    TINDRAL_AUTOMATION: '1',
    NO_AT_BRIDGE: '1',
    DBUS_SESSION_BUS_ADDRESS: started ? started.address : 'unix:path=/nonexistent/bus',
    ...extraEnv,
  };
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    stdio: process.env.E2E_VERBOSE ? 'inherit' : 'ignore', // E2E_VERBOSE=1 shows the app's output
  });
  const base = `http://127.0.0.1:${port}`;
  const app = {
    home,
    dataDir,
    env,
    sessionId: null,
    async close() {
      if (app.sessionId) {
        await request(base, 'DELETE', `/session/${app.sessionId}`).catch(() => {});
      }
      await stop(driver);
      // The application outlives a closed main window (the capture panel keeps it running).
      if (app.pid) await killPid(app.pid);
      if (started) await stop(started.bus);
      if (!reuse && !app.keepHome) await rm(home, { recursive: true, force: true });
    },
  };
  try {
    await waitFor(() => request(base, 'GET', '/status').then((v) => v.ready), {
      what: 'WebKitWebDriver',
    });
    const session = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args } },
      },
    });
    app.sessionId = session.sessionId;
    // The application is the process WebKitWebDriver started.
    const children = readFileSync(`/proc/${driver.pid}/task/${driver.pid}/children`, 'utf8');
    app.pid = Number(children.trim().split(' ')[0]) || null;
  } catch (error) {
    await app.close();
    throw error;
  }
  const path = (p) => `/session/${app.sessionId}${p}`;
  app.execute = (script, args = []) =>
    request(base, 'POST', path('/execute/sync'), { script, args });
  app.executeAsync = (script, args = []) =>
    request(base, 'POST', path('/execute/async'), { script, args });
  app.navigate = (url) => request(base, 'POST', path('/url'), { url });
  app.url = () => request(base, 'GET', path('/url'));
  // A real (trusted) pointer click on the element, as a user gesture.
  app.clickElement = async (selector) => {
    const element = await request(base, 'POST', path('/element'), {
      using: 'css selector',
      value: selector,
    });
    const id = Object.values(element)[0];
    await request(base, 'POST', path(`/element/${id}/click`), {});
  };
  // Real key presses into the element (WebDriver key codes such as '\uE00C' for Escape work too).
  app.typeInto = async (selector, text) => {
    const element = await request(base, 'POST', path('/element'), {
      using: 'css selector',
      value: selector,
    });
    const id = Object.values(element)[0];
    await request(base, 'POST', path(`/element/${id}/value`), { text });
  };
  app.closeWindow = () => request(base, 'DELETE', path('/window'));
  // Calls a host command from the page; answers { ok } or { error }.
  app.bridge = (cmd, args) =>
    app.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.tindral.postMessage({ cmd: arguments[0], args: arguments[1] })
         .then((ok) => done({ ok: ok === undefined ? null : ok }),
               (e) => done({ error: String(e && e.message !== undefined ? e.message : e) }));`,
      [cmd, args ?? {}],
    );
  return app;
}

// Runs the application binary directly (a second launch) and waits for it to end.
export function runApp(env, args = [], timeout = 15000) {
  return new Promise((ok, fail) => {
    const started = Date.now();
    const child = spawn(binary, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (c) => (stderr += c));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      fail(new Error(`second launch still running after ${timeout} ms`));
    }, timeout);
    child.on('exit', (code) => {
      clearTimeout(timer);
      ok({ code, ms: Date.now() - started, stderr });
    });
    child.on('error', fail);
  });
}

// Registers in `home` a stand-in application as the default for `mimeTypes`; it records every
// address it is asked to open. Answers a function that reads those addresses.
export async function installStandInApp(home, name, mimeTypes) {
  const apps = join(home, '.local/share/applications');
  await mkdir(apps, { recursive: true });
  await mkdir(join(home, '.config'), { recursive: true });
  const record = join(home, `${name}.opened.txt`);
  const script = join(home, `${name}.sh`);
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  await chmod(script, 0o755);
  await writeFile(
    join(apps, `${name}.desktop`),
    `[Desktop Entry]\nType=Application\nName=${name}\nExec=${script} %u\n` +
      `MimeType=${mimeTypes.join(';')};\n`,
  );
  const list = join(home, '.config/mimeapps.list');
  const earlier = await readFile(list, 'utf8').catch(() => '[Default Applications]\n');
  await writeFile(list, earlier + mimeTypes.map((m) => `${m}=${name}.desktop\n`).join(''));
  return async () => (await readFile(record, 'utf8').catch(() => '')).split('\n').filter(Boolean);
}
