// The browser build's budgets in headless Chromium, served as shipped (tools/web_serve.py), as a
// phone of 2400x1080 pixels at 2.5 pixels a CSS pixel: what the page downloads, the first
// frame after load (three fresh loads), Road 43's and Basement 22's frame times with the 3D
// scale they settle at, and the main thread's share of a core on an idle menu.
import { launch, serveAsShipped } from './browser.mjs';
import { GamePage } from './game.mjs';

const PHONE = { width: 960, height: 432, deviceScaleFactor: 2.5, mobile: true };
// PARKING_MAX_PIXEL_RATIO tries another cap than the page's own.
const FIRST = process.env.PARKING_MAX_PIXEL_RATIO ? `window.parkingMaxPixelRatio = ${Number(process.env.PARKING_MAX_PIXEL_RATIO)};` : '';
// A level is timed drawing every frame, as the desktop's benchmark does: a view standing still
// (Basement 22 with the car parked) would otherwise rest and time nothing.
const DRAWING = FIRST + "window.parkingEnv = { PARKING_REST: '0' };";
const SITE = process.env.PARKING_WEB_SITE;
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))]; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const site = await serveAsShipped(SITE);

// One frame-time sample of a level: its list, its tile, any ad on the way in closed.
async function level(page, mode, list, tile, scene) {
  await page.waitScene('Menu');
  await page.tap('play');
  await page.waitScene('ModeSelection');
  await page.tap(mode);
  await page.waitScene(list);
  await page.frames(3);
  await page.tap(tile);
  await page.waitScene(scene, 20000);
  for (let j = 0; j < 20 && (await page.probe()).adCovers; ++j) await page.back();
  await sleep(3000);  // the 3D scale settles
  await page.eval('parkingStats.frameMs.length = 0, parkingStats.intervalMs.length = 0');
  await sleep(6000);
  const s = await page.stats();
  const { scale } = await page.probe();
  const ratio = await page.eval('canvas.width / canvas.getBoundingClientRect().width');
  console.log(`${tile} 2400x1080 DPR 2.5: ${s.intervalMs.length} frames; frame to frame p50 ${pct(s.intervalMs, 50).toFixed(1)} ms, ` +
    `p99 ${pct(s.intervalMs, 99).toFixed(1)} ms (budget 16.7: ${pct(s.intervalMs, 99) <= 16.7 ? 'within' : 'OVER'}); ` +
    `game work p50 ${pct(s.frameMs, 50).toFixed(2)} ms, p99 ${pct(s.frameMs, 99).toFixed(2)} ms; canvas at ${ratio.toFixed(2)} pixels a CSS pixel, 3D at ${scale.toFixed(2)} of it`);
}

const firsts = [];
for (let i = 0; i < 3; ++i) {
  const browser = await launch();
  const page = await GamePage.open(browser.port, site.url, PHONE, FIRST);
  firsts.push((await page.stats()).firstFrame);
  if (i === 0) {
    const sizes = await page.eval(`performance.getEntriesByType('resource').map((e) => [e.name.split('/').pop(), e.transferSize, e.decodedBodySize])`);
    const sent = sizes.reduce((a, [, t]) => a + t, 0), whole = sizes.reduce((a, [, , d]) => a + d, 0);
    console.log(`transferred on load: ${sent} bytes for ${whole} bytes of files (${sizes.map(([n, t]) => `${n} ${t}`).join(', ')})`);
  }
  if (i < 2) { await page.close(); await browser.close(); continue; }
  // The menu at rest: the main thread's busy time over five seconds.
  await page.waitScene('Menu');
  await sleep(2000);
  await page.client.Performance.enable();
  const busy = async () => (await page.client.Performance.getMetrics()).metrics.find((m) => m.name === 'TaskDuration').value;
  const b0 = await busy();
  const work = await page.glWork(5000);
  console.log(`idle menu: the page's main thread ${(((await busy()) - b0) / 5 * 100).toFixed(1)} % of a core; ` +
    `the game called ${(work.loops / 5).toFixed(1)} times a second, ${work.drawing} of ${work.loops} calls drew`);
  await page.close();
  const road = await GamePage.open(browser.port, site.url, PHONE, DRAWING);
  await level(road, 'roadParking', 'RoadLevelSelection', 'level43', 'Road');
  await road.close();
  const again = await GamePage.open(browser.port, site.url, PHONE, DRAWING);
  await level(again, 'basementParking', 'BasementLevelSelection', 'level22', 'Basement');
  await again.close();
  await browser.close();
}
const worst = Math.max(...firsts);
console.log(`first frame after load: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms (budget 3000 ms: ${worst <= 3000 ? 'within' : 'OVER'})`);
await site.close();
