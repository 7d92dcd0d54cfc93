// The web build in Debian's headless chromium, as a phone: a 390x844 CSS-pixel screen at
// twice the density, touch only. Checks web requests through the browser's fetch
// (fetch_check.html), then that the page loads and starts on a tap, the
// practice range renders, a tap on a board sticks an arrow in it (read back through the
// page's automation hook), and a setting written before a reload is read after it. Prints
// the page's measures (docs/web.md) as JSON on the last line.
//
// Usage: node tools/web/test.mjs URL  (run-web --test serves the page and runs this)
import { createRequire } from 'module';
import path from 'path';
import { fileURLToPath } from 'url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../build/web/node/'));
const { chromium } = require('playwright-core');

const url = process.argv[2];
const failures = [];
let passed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok: ${what}`); } else { failures.push(what); console.log(`FAIL: ${what}`); }
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  // WebGL 2 on the CPU: headless chromium has no GPU here.
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
         '--autoplay-policy=user-gesture-required'],
});
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true,
                hasTouch: true };
const context = await browser.newContext(phone);
// Every Web Audio context the page makes (emscripten's OpenAL makes one), to see that sound
// runs after the tap.
await context.addInitScript(() => {
  const Base = window.AudioContext;
  window.__audioContexts = [];
  window.AudioContext = class extends Base {
    constructor(...args) { super(...args); window.__audioContexts.push(this); }
  };
});
const page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
page.on('console', (m) => { if (process.env.WINDSHOT_WEB_VERBOSE) console.log('page:', m.text()); });

const rpc = (request) => page.evaluate((r) => window.windshot.automation(r), request);

// Loads the page, taps the cover and waits for the game's first frames.
async function start() {
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Tap to play',
                             null, { timeout: 120000 });
  await page.touchscreen.tap(phone.viewport.width / 2, phone.viewport.height / 2);
  await page.waitForFunction(() => (window.windshot.frames || 0) >= 30, null, { timeout: 60000 });
}

try {
  // Web requests through the browser's fetch, against this server.
  const net = await context.newPage();
  await net.goto(new URL('fetch_check.html', url).href);
  await net.waitForFunction(() => window.fetchResults, null, { timeout: 30000 });
  const r = await net.evaluate(() => window.fetchResults);
  await net.close();
  const said = (c) => JSON.stringify(c);
  check(r.page.ok && r.page.status === 200 && r.page.start.toLowerCase() === '<!doctype html>',
        `a request reads a file (${said(r.page)})`);
  check(!r.missing.ok && r.missing.status === 404 && r.missing.error === 'HTTP 404',
        `a missing file fails with its status (${said(r.missing)})`);
  check(!r.tooLarge.ok && r.tooLarge.error.includes('larger than 100 bytes') && r.tooLarge.bytes === 0,
        `a body over the limit is refused (${said(r.tooLarge)})`);
  check(r.image.ok && r.image.imageWidth === 192, `an image body decodes (${said(r.image)})`);
  check(!r.badAddress.ok && r.badAddress.error.startsWith('not an http(s) address'),
        `a non-http address is refused (${said(r.badAddress)})`);
  check(!r.badHeader.ok && r.badHeader.error.includes('control character'),
        `a header with a line break is refused (${said(r.badHeader)})`);

  await start();
  const measures = await page.evaluate(() => ({
    loadedMs: window.windshot.loadedMs, firstFrameMs: window.windshot.firstFrameMs }));
  check((await rpc({ cmd: 'scene' })).scene === 'StartScene', 'the page starts on the start-up screen');
  // The checks below shoot on the practice range, which opens by name.
  await rpc({ cmd: 'load', scene: 'Range' });
  check(await page.evaluate(() => window.windshot.progressSeen > 0),
        'the progress bar moved while the data downloaded');
  // The canvas fills the (here uninset) safe area at the device's full pixel density.
  const fills = async (w, h) => page.evaluate(({ w, h }) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return r.width === w && r.height === h && c.width === w * devicePixelRatio &&
           c.height === h * devicePixelRatio;
  }, { w, h });
  check(await fills(phone.viewport.width, phone.viewport.height),
        'the canvas fills the screen at full resolution');
  const audio = await page.evaluate(() => window.__audioContexts.map((c) => c.state));
  check(audio.includes('running'), `sound plays through Web Audio after the tap (${audio.join(', ') || 'no context'})`);

  // A picture, not a blank canvas: many distinct colours in the screenshot's pixels.
  const shot = await page.screenshot({ path: process.env.WINDSHOT_WEB_SHOT || undefined });
  const colours = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 97) seen.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | d[i + 2] >> 3);
    return seen.size;
  }, shot.toString('base64'));
  check(colours > 50, `the first scene is drawn (${colours} colours on screen)`);

  // Tap the nearest board's centre, where the camera shows it.
  const targets = (await rpc({ cmd: 'find', tag: 'Target' })).objects || [];
  check(targets.length > 0, 'the range has target boards');
  const board = targets.reduce((a, b) => (a.position[2] <= b.position[2] ? a : b));
  const at = await rpc({ cmd: 'screenpos', path: board.path });
  const css = await page.evaluate(({ x, y }) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const scale = c.width / r.width;
    return { x: r.left + x / scale, y: r.top + (c.height - y) / scale };
  }, at);
  await page.touchscreen.tap(css.x, css.y);
  let stuck = [];
  for (let i = 0; i < 100 && stuck.length === 0; i++) {
    await page.waitForTimeout(100);
    const arrows = (await rpc({ cmd: 'find', tag: 'Arrow' })).objects || [];
    stuck = arrows.filter((a) => a.path.startsWith(board.path + '/'));
  }
  check(stuck.length > 0, `a tap on "${board.path}" sticks an arrow in it`);

  // A setting written now is there after a reload (IndexedDB under the settings store).
  const value = 1000 + Math.floor(Math.random() * 9000);
  await rpc({ cmd: 'prefs', op: 'set', key: 'webReloadCheck', type: 'int', value });
  await rpc({ cmd: 'prefs', op: 'save' });
  await page.evaluate(() => window.windshot.save());
  // Frame time at a phone's resolution, over a few seconds of the range.
  const sample = () => page.evaluate(() => [window.windshot.frames, performance.now(), window.windshot.meanFrameMs]);
  const before = await sample();
  await page.waitForTimeout(4000);
  const after = await sample();
  measures.fps = (after[0] - before[0]) / ((after[1] - before[1]) / 1000);
  // The game's own time per frame over the same seconds (the means are since the start).
  measures.frameMs = (after[2] * after[0] - before[2] * before[0]) / (after[0] - before[0]);
  measures.canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return `${c.width}x${c.height}`;
  });

  // Turned sideways, the picture follows.
  await page.setViewportSize({ width: phone.viewport.height, height: phone.viewport.width });
  let turned = false;
  for (let i = 0; i < 50 && !turned; i++) {
    await page.waitForTimeout(100);
    turned = await fills(phone.viewport.height, phone.viewport.width);
  }
  check(turned, 'the canvas follows the phone turned sideways');
  await page.setViewportSize(phone.viewport);

  await page.reload();
  await start();
  const read = await rpc({ cmd: 'prefs', op: 'get', key: 'webReloadCheck', type: 'int' });
  check(read.exists && read.value === value, `a setting survives a reload (${JSON.stringify(read)})`);
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  console.log(JSON.stringify(measures));
} catch (e) {
  failures.push(String(e));
  console.log(`FAIL: ${e}`);
} finally {
  await browser.close();
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
