// The browser build played as a phone in headless Chromium: touch through the menus with every
// button finger-sized, drive a Road level with fingers on the pedal and the wheel at once,
// rest and pause under the prompt to turn the phone, keep progress over a closed tab and an
// offline reload, start afresh from a damaged saved copy, leave by the exit question to a page
// that says so, and download the game compressed from its own server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { launch, serve, serveAsShipped } from './browser.mjs';
import { GamePage, PHONE } from './game.mjs';
import { decodePng } from './png.mjs';

const SITE = process.env.PARKING_WEB_SITE;
const OUT = process.env.PARKING_WEB_OUT || '.';
const STORAGE_KEY = 'parking:/libsdl/parking/parking';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let site, browser;

before(async () => {
  assert.ok(SITE, 'PARKING_WEB_SITE names the built site');
  site = await serve(SITE);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// Every button a tap reaches on the current screen is at least 48 CSS pixels each way.
async function fingerSized(page, where) {
  const targets = await page.targets();
  assert.ok(targets.length > 0, `${where}: no buttons`);
  const small = targets.filter(([, w, h]) => w < 48 || h < 48).map(([p, w, h]) => `${p} ${w.toFixed(1)}x${h.toFixed(1)}`);
  assert.deepEqual(small, [], `${where}: buttons under 48 CSS px`);
}

// A screen where nothing moves draws nothing (no WebGL call at all), and the page calls the game
// at most every other display frame, once what fades in has settled.
async function restsWhenIdle(page, where) {
  for (let i = 0; i < 20 && (await page.glWork(250)).drawing > 0; ++i);
  const idle = await page.glWork(2000);
  assert.ok(idle.drawing <= 2, `${where}: ${idle.drawing} of ${idle.loops} calls in 2 s drew (${idle.calls} WebGL calls)`);
  assert.ok(idle.loops <= 90, `${where}: the game was called ${idle.loops} times in 2 s`);
}

function distinctColours({ rgba }) {
  const seen = new Set();
  for (let i = 0; i < rgba.length; i += 4 * 7) seen.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
  return seen.size;
}

test('played by touch on a phone-sized screen, progress kept over a closed tab and an offline reload', async () => {
  let page = await GamePage.open(browser.port, site.url);
  // The canvas fills the landscape screen, drawn at the page's cap on pixels per CSS pixel.
  const fit = await page.eval('({ w: canvas.width, h: canvas.height, r: canvas.getBoundingClientRect().toJSON(), iw: innerWidth, ih: innerHeight, cap: Module.maxPixelRatio })');
  assert.deepEqual([fit.r.left, fit.r.top, fit.r.width, fit.r.height], [0, 0, fit.iw, fit.ih]);
  const ratio = Math.min(PHONE.deviceScaleFactor, fit.cap);
  assert.deepEqual([fit.w, fit.h], [Math.floor(fit.iw * ratio), Math.floor(fit.ih * ratio)]);
  await page.eval('navigator.serviceWorker.ready.then(() => true)');

  await page.waitScene('Menu');
  await page.frames(30);  // the menu fades in
  await fingerSized(page, 'Menu');
  await restsWhenIdle(page, 'Menu');
  await page.store('TotalScore', 8000);
  // A tap on the resting menu is taken at once.
  await page.tap('shop');
  await page.waitScene('Shop');
  await page.frames(30);
  await fingerSized(page, 'Shop');
  // The garage turns its car: it draws every frame (and the count sees drawing).
  const turning = await page.glWork(1000);
  assert.ok(turning.drawing > turning.loops * 0.8 && turning.loops >= 3, `the garage drew ${turning.drawing} of ${turning.loops} frames`);
  // The back gesture is the game's back key, and the page stays where it is.
  const href = await page.eval('location.href');
  await page.back();
  await page.waitScene('Menu');
  assert.equal(await page.eval('location.href'), href);

  // Bought by touch; then a preference changed with no progress written after it, and the
  // tab closed at once.
  await page.tap('shop');
  await page.waitScene('Shop');
  await page.tap('RightArrow');
  await page.tap('buy');
  assert.deepEqual((await page.probe()).store, { TotalScore: 0, car2: 1 });
  await page.back();
  await page.waitScene('Menu');
  await page.tap('settings');
  await fingerSized(page, 'the settings');
  const volume = (await page.probe('volumeText')).text;
  await page.tap('volumeDown');
  const quieter = (await page.probe('volumeText')).text;
  assert.notEqual(quieter, volume);
  await page.close();

  // Offline: only the service worker's copy can start the game, with the saved progress.
  site.down = true;
  page = await GamePage.open(browser.port, site.url);
  await page.waitScene('Menu');
  assert.deepEqual((await page.probe()).store, { TotalScore: 0, car2: 1 });
  site.down = false;
  await page.tap('settings');
  assert.equal((await page.probe('volumeText')).text, quieter);
  await page.back();

  await page.tap('play');
  await page.waitScene('ModeSelection');
  await page.frames(30);
  await fingerSized(page, 'ModeSelection');
  await page.tap('roadParking');
  await page.waitScene('RoadLevelSelection');
  await page.frames(30);
  await fingerSized(page, 'RoadLevelSelection');
  await restsWhenIdle(page, 'RoadLevelSelection');
  await page.tap('level43');
  await page.waitScene('Road', 20000);
  // A full-screen ad on the way in is closed with the back gesture, as a player would.
  for (let i = 0; i < 20 && (await page.probe()).adCovers; ++i) await page.back();
  assert.equal((await page.probe()).adCovers, false);
  await fingerSized(page, 'Road');

  // Held upright, the phone asks to be turned: the level pauses and the game rests under the
  // prompt. (Before driving: a car coasting into something meanwhile would end the level.)
  await page.turn({ ...PHONE, width: PHONE.height, height: PHONE.width });
  await page.wait('getComputedStyle(document.getElementById("turn")).display !== "none"', { what: 'the prompt to turn the phone' });
  await sleep(300);
  const resting = (await page.probe()).frame;
  await sleep(1000);
  assert.equal((await page.probe()).frame, resting, 'no ticks under the prompt');
  assert.equal((await page.probe('pasuePanel')).active, true, 'the level paused');
  await page.turn(PHONE);
  await page.wait('getComputedStyle(document.getElementById("turn")).display === "none"', { what: 'the prompt to go' });
  await page.frames(10);
  assert.ok((await page.probe()).frame > resting, 'ticking again once turned back');
  assert.equal((await page.probe('pasuePanel')).active, true, 'still paused until the player resumes');
  await fingerSized(page, 'the pause panel');
  await page.tap('pasuePanel/settings');
  await page.wait(`(JSON.parse(Module.ccall('parking_probe', 'string', ['string'], ['settingsPanel'])) || {}).active`,
    { what: 'the settings over the pause panel' });
  await fingerSized(page, 'the settings over the pause panel');
  await page.tap('settingsPanel/close');
  await page.tap('resume');
  assert.equal((await page.probe('pasuePanel')).active, false);

  // Gas held by one finger for a second and a half while another turns the wheel clockwise.
  const start = await page.probe('car1');
  const gas = await page.centre('gasPedal');
  const wheel = await page.centre('steeringImg');
  const arc = (deg) => ({ x: wheel.x + 0.7 * wheel.r * Math.sin(deg * Math.PI / 180), y: wheel.y - 0.7 * wheel.r * Math.cos(deg * Math.PI / 180) });
  await page.down(1, gas);
  await page.down(2, arc(0));
  for (let deg = 20; deg <= 120; deg += 20) {
    await page.move(2, arc(deg));
    await page.frames(1);
  }
  await sleep(1500);
  const shot = await page.screenshot();
  const driven = await page.probe('car1');
  await page.up(2);
  await page.up(1);
  const moved = Math.hypot(driven.position[0] - start.position[0], driven.position[2] - start.position[2]);
  const angle = (a, b) => Math.abs(((a - b + 540) % 360) - 180);
  assert.ok(moved > 1, `the car drove ${moved.toFixed(2)} m`);
  assert.ok(angle(driven.euler[1], start.euler[1]) > 2, `the car turned ${angle(driven.euler[1], start.euler[1]).toFixed(1)} degrees`);
  // Still on its wheels on the road.
  assert.ok(Math.abs(driven.position[1] - start.position[1]) < 0.5 && angle(driven.euler[0], 0) < 10 && angle(driven.euler[2], 0) < 10,
    `the car stays on the road: ${JSON.stringify(driven)}`);

  const png = decodePng(shot);
  writeFileSync(`${OUT}/web_phone.png`, shot);
  assert.deepEqual([png.width, png.height], [PHONE.width * PHONE.deviceScaleFactor, PHONE.height * PHONE.deviceScaleFactor]);
  assert.ok(distinctColours(png) > 200, `a drawn scene, not a blank screen (${distinctColours(png)} colours)`);

  const stats = await page.stats();
  const ms = stats.frameMs.slice(-100).sort((a, b) => a - b);
  console.log(JSON.stringify({ firstFrameMs: Math.round(stats.firstFrame), frameMsP50: ms[50]?.toFixed(2), frameMsP99: ms[98]?.toFixed(2) }));

  await page.close();
});

test('on the smallest phone every button is finger-sized, and leaving ends on a page that says the tab can close', async () => {
  const small = { width: 640, height: 360, deviceScaleFactor: 3, mobile: true };
  const page = await GamePage.open(browser.port, site.url, small);
  await page.waitScene('Menu');
  await page.frames(30);
  await fingerSized(page, 'Menu at 640x360');
  await page.tap('settings');
  await fingerSized(page, 'the settings at 640x360');
  await page.tap('close');
  await page.tap('exited');
  await fingerSized(page, 'the exit question at 640x360');
  // Not page.tap: it waits for frames after the finger lifts, and the game ends on the lift.
  await page.down(90, await page.centre('yes'));
  await page.frames(3);
  await page.up(90);
  await page.wait('!document.getElementById("ended").hidden', { what: 'the page saying the game has ended' });
  assert.match(await page.eval('document.getElementById("ended").textContent'), /You can close this tab/);
  const frames = (await page.stats()).frames;
  await sleep(500);
  assert.equal((await page.stats()).frames, frames, 'the game loop has stopped');
  const again = await page.eval('document.getElementById("again").getBoundingClientRect().toJSON()');
  assert.ok(again.width >= 48 && again.height >= 48, JSON.stringify(again));
  // PLAY AGAIN starts the game afresh in the same tab.
  const before = await page.eval('performance.timeOrigin');
  await page.down(90, { x: again.x + again.width / 2, y: again.y + again.height / 2 });
  await sleep(50);
  await page.up(90);
  await page.wait(`performance.timeOrigin !== ${before}`, { what: 'the page to load again' });
  await page.started();
  await page.waitScene('Menu');
  await page.close();
});

test('its own server sends each file compressed to a browser that accepts it', async () => {
  const shipped = await serveAsShipped(SITE);
  try {
    const get = (path, encoding) => new Promise((resolve, reject) => {
      const headers = encoding === undefined ? {} : { 'Accept-Encoding': encoding };
      request(shipped.url + path, { headers }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ encoding: res.headers['content-encoding'], type: res.headers['content-type'], body: Buffer.concat(chunks) }));
      }).on('error', reject).end();
    });
    for (const file of ['parking.wasm', 'parking.data', 'parking.js', 'index.html']) {
      const whole = readFileSync(`${SITE}/${file}`);
      const br = await get(file, 'gzip, deflate, br');
      assert.equal(br.encoding, 'br', file);
      assert.ok(brotliDecompressSync(br.body).equals(whole), `${file}: the brotli copy is the file`);
      assert.ok(br.body.length < whole.length * 0.6, `${file}: ${br.body.length} of ${whole.length} bytes`);
      const gz = await get(file, 'gzip');
      assert.equal(gz.encoding, 'gzip', file);
      assert.ok(gunzipSync(gz.body).equals(whole), `${file}: the gzip copy is the file`);
      const plain = await get(file);
      assert.equal(plain.encoding, undefined, file);
      assert.ok(plain.body.equals(whole), file);
    }
    assert.equal((await get('parking.wasm', 'br')).type, 'application/wasm');
    // And the browser takes it so: the game starts from the compressed download.
    const page = await GamePage.open(browser.port, shipped.url);
    await page.waitScene('Menu');
    const wasm = await page.eval(`performance.getEntriesByType('resource').filter((e) => e.name.endsWith('parking.wasm')).map((e) => [e.encodedBodySize, e.decodedBodySize])[0]`);
    assert.ok(wasm && wasm[0] < wasm[1] * 0.6, `parking.wasm came compressed: ${wasm}`);
    await page.close();
  } finally {
    await shipped.close();
  }
});

test('a damaged saved copy is kept aside and reported, and the game starts afresh', async () => {
  let page = await GamePage.open(browser.port, site.url);
  await page.eval(`localStorage.setItem(${JSON.stringify(STORAGE_KEY)}, '{"settings.db": 12')`);
  await page.close();
  page = await GamePage.open(browser.port, site.url);
  await page.waitScene('Menu');
  assert.deepEqual((await page.probe()).store, {});
  const aside = await page.eval(`Object.keys(localStorage).filter((k) => k.startsWith(${JSON.stringify(STORAGE_KEY + '.damaged-')}))`);
  assert.equal(aside.length, 1);
  assert.equal(await page.eval(`localStorage.getItem(${JSON.stringify(aside[0])})`), '{"settings.db": 12');
  const { log } = await page.stats();
  assert.ok(log.some((l) => /saved copy is damaged; kept aside as/.test(l)), log.join('\n'));
  // A fresh copy is saved at once, so the next start is clean.
  await page.store('TotalScore', 77);
  await page.frames(2);
  assert.ok(JSON.parse(await page.eval(`localStorage.getItem(${JSON.stringify(STORAGE_KEY)})`))['settings.db']);
  await page.close();
});

test('with no browser storage at all the game starts, says so, and keeps progress in memory', async () => {
  const denied = `Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });`;
  const page = await GamePage.open(browser.port, site.url, PHONE, denied);
  await page.waitScene('Menu');
  const { log } = await page.stats();
  assert.ok(log.some((l) => /gives this page no storage; progress is kept in memory only/.test(l)), log.join('\n'));
  await page.store('TotalScore', 5);
  await page.frames(2);
  assert.deepEqual((await page.probe()).store, { TotalScore: 5 });
  await page.close();
});
