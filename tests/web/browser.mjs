// A local server for the built site and a headless Chromium driven over the DevTools protocol.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import CDP from 'chrome-remote-interface';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream',
};

// Serves dir on 127.0.0.1 at a free port; resolves to { url, close, requests, down }.
// While down is true every request fails as with no network.
export function serve(dir) {
  const requests = [];
  const state = { down: false };
  const server = createServer((req, res) => {
    if (state.down) { req.socket.destroy(); return; }
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(dir, path.endsWith('/') ? path + 'index.html' : path));
    requests.push(path);
    if (!file.startsWith(normalize(dir))) { res.writeHead(403).end(); return; }
    try {
      if (!statSync(file).isFile()) throw new Error('not a file');
      res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    set down(v) { state.down = v; },
    close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  })));
}

// The game's own server (tools/web_serve.py, precompressed copies and all) for dir, on
// 127.0.0.1 at a free port; resolves to { url, close }.
export function serveAsShipped(dir, script = process.env.PARKING_WEB_SERVE) {
  const proc = spawn('python3', [script, '--bind', '127.0.0.1', dir, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('web_serve.py did not start: ' + out)), 10000);
    const read = (d) => {
      out += d;
      const m = /the game is at (http:\/\/localhost:\d+\/)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        url: m[1].replace('localhost', '127.0.0.1'),
        close: () => new Promise((r) => { if (proc.exitCode !== null) r(); else { proc.on('exit', r); proc.kill('SIGTERM'); } }),
      });
    };
    proc.stdout.on('data', read);
    proc.stderr.on('data', read);
    proc.on('exit', (code) => reject(new Error(`web_serve.py exited (${code}): ${out}`)));
  });
}

// Starts headless Chromium with a new empty profile; resolves to { port, close }.
export async function launch({ width = 1280, height = 720 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'parking-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--mute-audio', '--remote-debugging-port=0', `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
    'about:blank'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Its own process group, so closing ends its helper processes too.
  const proc = spawn(process.env.CHROMIUM || 'chromium', args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const port = await new Promise((resolve, reject) => {
    let err = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start: ' + err)), 30000);
    proc.stderr.on('data', (d) => {
      err += d;
      const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(err);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    proc.on('exit', (code) => reject(new Error(`chromium exited (${code}): ${err}`)));
  });
  return {
    port,
    close: async () => {
      const exited = new Promise((r) => { if (proc.exitCode !== null) r(); else proc.on('exit', r); });
      try { process.kill(-proc.pid, 'SIGTERM'); } catch { /* already gone */ }
      await exited;
      await new Promise((r) => setTimeout(r, 200));
      try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* all gone */ }
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}

// Opens a tab; resolves to the protocol client with Page, Runtime, Input and Emulation enabled.
export async function openTab(port) {
  const target = await CDP.New({ port });
  const client = await CDP({ port, target });
  client.targetId = target.id;
  await Promise.all([client.Page.enable(), client.Runtime.enable()]);
  return client;
}

// Evaluates an expression in the page and returns its value (awaiting promises).
export async function evaluate(client, expression) {
  const r = await client.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

// Polls the page until expression is truthy; returns its value.
export async function waitFor(client, expression, { timeout = 30000, what = expression } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await evaluate(client, expression);
    if (v) return v;
    if (Date.now() > end) {
      const log = await evaluate(client, 'JSON.stringify((window.parkingStats || {}).log || [])').catch(() => '');
      throw new Error(`timed out waiting for ${what}; page log: ${log}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}
