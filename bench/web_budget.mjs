// The browser build's budgets in headless Chromium: first frame after page load (three fresh
// loads), and Road 43's frame times at 1280x720, as the desktop window_bench measures them.
import { launch, serve } from './browser.mjs';
import { GamePage } from './game.mjs';

const SITE = process.env.PARKING_WEB_SITE;
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))]; };
const site = await serve(SITE);
const firsts = [];
for (let i = 0; i < 3; ++i) {
  const browser = await launch();
  const page = await GamePage.open(browser.port, site.url, { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  firsts.push((await page.stats()).firstFrame);
  if (i < 2) { await page.close(); await browser.close(); continue; }
  await page.waitScene('Menu');
  await page.tap('play');
  await page.waitScene('ModeSelection');
  await page.tap('roadParking');
  await page.waitScene('RoadLevelSelection');
  await page.frames(3);
  await page.tap('level43');
  await page.waitScene('Road', 20000);
  for (let j = 0; j < 20 && (await page.probe()).adCovers; ++j) await page.back();
  await page.eval('parkingStats.frameMs.length = 0, parkingStats.intervalMs.length = 0');
  await new Promise((r) => setTimeout(r, 5000));
  const s = await page.stats();
  console.log(`road43 1280x720: ${s.frameMs.length} frames; game work p50 ${pct(s.frameMs, 50).toFixed(2)} ms, p99 ${pct(s.frameMs, 99).toFixed(2)} ms; ` +
    `frame to frame p50 ${pct(s.intervalMs, 50).toFixed(1)} ms, p99 ${pct(s.intervalMs, 99).toFixed(1)} ms`);
  await page.close();
  await browser.close();
}
const worst = Math.max(...firsts);
console.log(`first frame after load: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms (budget 3000 ms: ${worst <= 3000 ? 'within' : 'OVER'})`);
await site.close();
