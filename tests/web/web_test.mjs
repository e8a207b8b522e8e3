// The browser build played as a phone in headless Chromium: touch through the menus, drive a
// Road level with fingers on the pedal and the wheel at once, keep progress over a closed tab
// and an offline reload, and start afresh from a damaged saved copy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { launch, serve } from './browser.mjs';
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

function distinctColours({ rgba }) {
  const seen = new Set();
  for (let i = 0; i < rgba.length; i += 4 * 7) seen.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
  return seen.size;
}

test('played by touch on a phone-sized screen, progress kept over a closed tab and an offline reload', async () => {
  let page = await GamePage.open(browser.port, site.url);
  // The canvas fills the landscape screen at the phone's full pixel density.
  const fit = await page.eval('({ w: canvas.width, h: canvas.height, r: canvas.getBoundingClientRect().toJSON(), iw: innerWidth, ih: innerHeight })');
  assert.deepEqual([fit.r.left, fit.r.top, fit.r.width, fit.r.height], [0, 0, fit.iw, fit.ih]);
  assert.deepEqual([fit.w, fit.h], [fit.iw * PHONE.deviceScaleFactor, fit.ih * PHONE.deviceScaleFactor]);
  await page.eval('navigator.serviceWorker.ready.then(() => true)');

  await page.waitScene('Menu');
  await page.store('TotalScore', 8000);
  await page.tap('shop');
  await page.waitScene('Shop');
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
  await page.tap('roadParking');
  await page.waitScene('RoadLevelSelection');
  await page.frames(3);
  await page.tap('level43');
  await page.waitScene('Road', 20000);
  // A full-screen ad on the way in is closed with the back gesture, as a player would.
  for (let i = 0; i < 20 && (await page.probe()).adCovers; ++i) await page.back();
  assert.equal((await page.probe()).adCovers, false);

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
