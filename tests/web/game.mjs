// The game's page in a tab, seen as a phone: touches at UI elements found by name.
import CDP from 'chrome-remote-interface';
import { evaluate, openTab, waitFor } from './browser.mjs';

export const PHONE = { width: 844, height: 390, deviceScaleFactor: 2, mobile: true };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class GamePage {
  // firstScript runs in the page before any of its own.
  static async open(port, url, screen = PHONE, firstScript = '') {
    const client = await openTab(port);
    const page = new GamePage(client, port);
    if (firstScript) await client.Page.addScriptToEvaluateOnNewDocument({ source: firstScript });
    await page.turn(screen);
    await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
    await client.Page.navigate({ url });
    await page.started();
    return page;
  }

  constructor(client, port) {
    this.client = client;
    this.port = port;
    this.touches = new Map();  // id -> {x, y} in CSS pixels
  }

  // Holds the phone as the screen says: landscape when it is wider than tall.
  turn(screen) {
    const landscape = screen.width > screen.height;
    return this.client.Emulation.setDeviceMetricsOverride({
      ...screen, screenOrientation: landscape ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 } });
  }

  eval(expression) { return evaluate(this.client, expression); }
  wait(expression, opts) { return waitFor(this.client, expression, opts); }

  // Resolves once the game has drawn its first frame; the page's own numbers.
  async started() {
    await this.wait('window.parkingStats && parkingStats.firstFrame >= 0', { timeout: 60000, what: 'the first frame' });
    return this.stats();
  }
  stats() { return this.eval('({ firstFrame: parkingStats.firstFrame, frames: parkingStats.frames, frameMs: parkingStats.frameMs.slice(), intervalMs: parkingStats.intervalMs.slice(), log: parkingStats.log.slice() })'); }

  // The buttons a tap reaches on the current screen, each [path, width, height] in CSS pixels.
  async targets() {
    const { buttons } = await this.probe();
    const css = await this.eval('canvas.getBoundingClientRect().width / canvas.width');
    return buttons.map(([path, , , w, h]) => [path, w * css, h * css]);
  }

  async probe(name = '') {
    return JSON.parse(await this.eval(`Module.ccall('parking_probe', 'string', ['string'], [${JSON.stringify(name)}])`));
  }
  async scene() { return (await this.probe())?.scene; }
  async waitScene(name, timeout = 30000) {
    await this.wait(`(JSON.parse(Module.ccall('parking_probe', 'string', ['string'], ['']) || 'null') || {}).scene === ${JSON.stringify(name)}`,
      { timeout, what: `scene ${name}` });
  }
  store(key, value) { return this.eval(`Module.ccall('parking_store_set', 'number', ['string', 'number'], [${JSON.stringify(key)}, ${value}])`); }
  frames(n) { return this.eval(`new Promise((r) => { const end = parkingStats.frames + ${n}; (function f() { parkingStats.frames >= end ? r(true) : requestAnimationFrame(f); })(); })`); }

  // The centre of an active UI element in CSS pixels, once it is there (screens fade in).
  async centre(name, timeout = 10000) {
    const probe = `Module.ccall('parking_probe', 'string', ['string'], [${JSON.stringify(name)}])`;
    await this.wait(`(JSON.parse(${probe}) || {}).rect`, { timeout, what: `"${name}" on the screen` }).catch(() => {});
    const o = await this.probe(name);
    if (!o || !o.active || !o.rect) throw new Error(`"${name}" is not an active UI element: ${JSON.stringify(o)}`);
    const scale = await this.eval('canvas.getBoundingClientRect().width / canvas.width');
    const [x, y, w, h] = o.rect;
    return { x: (x + w / 2) * scale, y: (y + h / 2) * scale, r: Math.min(w, h) / 2 * scale };
  }

  async touch(type, id, p) {
    if (type === 'touchEnd') this.touches.delete(id);
    else this.touches.set(id, { x: p.x, y: p.y });
    const touchPoints = [...this.touches].map(([tid, q]) => ({ x: q.x, y: q.y, id: tid, radiusX: 4, radiusY: 4, force: 1 }));
    await this.client.Input.dispatchTouchEvent({ type, touchPoints });
  }
  down(id, p) { return this.touch('touchStart', id, p); }
  move(id, p) { return this.touch('touchMove', id, p); }
  up(id) { return this.touch('touchEnd', id); }

  // A finger's tap on the element, held for a few frames as a person's is.
  async tap(name) {
    const c = await this.centre(name);
    await this.down(90, c);
    await this.frames(3);
    await this.up(90);
    await this.frames(2);
  }

  // The phone's back gesture: the browser's history goes back one step.
  async back() {
    await this.eval('history.back()');
    await sleep(300);
  }

  // Over ms of wall time: how often the page called the game's frame (loops), how many of those
  // calls made any WebGL call (drawing), and the WebGL calls in all. Emscripten looks each call
  // up on the context, so wrapping the prototype's methods for the while sees every one.
  glWork(ms) {
    return this.eval(`new Promise((resolve) => {
      const P = WebGL2RenderingContext.prototype, saved = {};
      let calls = 0, seen = 0, loops = 0, drawing = 0;
      for (const name of Object.getOwnPropertyNames(P)) {
        const d = Object.getOwnPropertyDescriptor(P, name);
        if (name === 'constructor' || typeof d.value !== 'function') continue;
        saved[name] = d.value;
        P[name] = function () { ++calls; return saved[name].apply(this, arguments); };
      }
      const post = Module.postMainLoop;
      Module.postMainLoop = function () { ++loops; if (calls > seen) ++drawing; seen = calls; post(); };
      setTimeout(() => { Object.assign(P, saved); Module.postMainLoop = post; resolve({ loops, drawing, calls }); }, ${ms});
    })`);
  }

  async screenshot() {
    const shot = await this.client.Page.captureScreenshot({ format: 'png' });
    return Buffer.from(shot.data, 'base64');
  }

  async close() {
    await this.client.close();
    await CDP.Close({ port: this.port, id: this.client.targetId });
  }
}
