// The demonstration page in headless Chromium, used as a person would: the
// start-up frame, a wavy drag, the slider dragged and moved by the arrow
// keys, a resized window and a high-density screen; and the same session
// replayed by the desktop build, whose frame the canvas must equal byte for
// byte. Any console error or uncaught exception fails the run.
//
//     node --test browser_test.mjs     with, in the environment,
//     TUK_WEB_SITE    the browser build's output folder (index.html, .js, .wasm)
//     TUK_REPLAY      the desktop build's tuk_replay_events program
//     TUK_WEB_OUTPUT  where screenshots and frames are written
//     TUK_CHROMIUM    the browser (default /usr/bin/chromium)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../web/serve.mjs';

const site = process.env.TUK_WEB_SITE;
const replay = process.env.TUK_REPLAY;
const output = process.env.TUK_WEB_OUTPUT || fs.mkdtempSync(path.join(os.tmpdir(), 'tuk-web-'));
const executable = process.env.TUK_CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(output, { recursive: true });

const caption = 'TUK Example. BSpline Interpolator';
const usageHeight = 32; // CSS pixels of the usage line above the canvas

// Colours of the demo: the curve's (204, 0, 0) at alpha 102 over white, the
// slider's background, the thin line (0, 128, 178) at part coverage.
const redOverWhite = [234, 153, 153];
const sliderBackground = [255, 230, 204];
const near = (p, q, tolerance) => p.every((v, i) => Math.abs(v - q[i]) <= tolerance);
const isCurveRed = (p) => near(p, redOverWhite, 3);
const isThinLine = (p) => p[2] > p[0] + 10 && p[0] < 250;
const isPointerRed = (p) => p[0] > 180 && p[1] < 120 && p[2] < 120;
const isDark = (p) => p[0] + p[1] + p[2] < 200;

let server;
let browser;
const problems = []; // console errors and uncaught exceptions, with their page
const requests = []; // every address a page asked for
let probeLines = []; // what the page last opened wrote to the console

before(async () => {
  assert.ok(site && fs.existsSync(path.join(site, 'index.html')), 'TUK_WEB_SITE has no index.html');
  server = await serve(site, 0);
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // The browser's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Each launch runs on a fresh, temporary profile (its --user-data-dir).
  browser = await chromium.launch({ executablePath: executable, headless: true, args });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Opens the page in a new tab of the given viewport and pixel ratio and waits
// for the first frame on the canvas.
async function openDemo(name, width, height, deviceScaleFactor = 1, file = '', hasTouch = false) {
  const context = await browser.newContext({
    viewport: { width, height: height + usageHeight }, deviceScaleFactor, hasTouch,
  });
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`${name}: console: ${m.text()}`);
    if (m.type() === 'log') probeLines.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(`${name}: uncaught: ${e.message}`));
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(`http://127.0.0.1:${server.address().port}/${file}`);
  await page.waitForFunction(() => {
    const canvas = document.getElementById('canvas');
    if (!canvas || !canvas.tukContext) return false;
    return canvas.tukContext.getImageData(10, 10, 1, 1).data[3] === 255;
  });
  return page;
}

// Two animation frames: whatever the last event asked to draw is shown.
const settle = (page) => page.evaluate(() => new Promise((done) =>
  requestAnimationFrame(() => requestAnimationFrame(done))));

// The canvas's pixels as R, G, B, A bytes, with its size.
async function canvasFrame(page) {
  await settle(page);
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const bytes = canvas.tukContext.getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  const data = Buffer.from(base64, 'base64');
  return { width, height, data, pixel: (x, y) => [...data.subarray((y * width + x) * 4, (y * width + x) * 4 + 3)] };
}

const count = (frame, x1, y1, x2, y2, test) => {
  let n = 0;
  for (let y = y1; y <= y2; ++y) for (let x = x1; x <= x2; ++x) if (test(frame.pixel(x, y))) ++n;
  return n;
};

// The mean x of the slider's red pointer in the bottom rows.
function pointerCentre(frame, rows = 16, columns = 350) {
  let sum = 0;
  let n = 0;
  for (let y = frame.height - rows; y < frame.height; ++y) {
    for (let x = 0; x < columns; ++x) if (isPointerRed(frame.pixel(x, y))) { sum += x; ++n; }
  }
  return n ? sum / n : -1;
}

// A session of user actions on the page, written down as the desktop replay
// reads it. Positions are canvas pixels (y down), at device pixel ratio 1.
const keyNames = {
  left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown', enter: 'Enter',
  backspace: 'Backspace', tab: 'Tab', escape: 'Escape', delete: 'Delete', home: 'Home', end: 'End',
  page_up: 'PageUp', page_down: 'PageDown', insert: 'Insert',
};
const buttonNames = { 1: 'left', 2: 'right' };
class Session {
  constructor(page) { this.page = page; this.lines = []; this.buttons = 0; this.x = 0; this.y = 0; }
  async move(x, y) {
    await this.page.mouse.move(x, y + usageHeight);
    [this.x, this.y] = [x, y];
    this.lines.push(`move ${x} ${y} ${this.buttons}`);
  }
  async down(x, y, button = 1) {
    if (x !== this.x || y !== this.y) await this.move(x, y);
    await this.page.mouse.down({ button: buttonNames[button] });
    this.buttons |= button;
    this.lines.push(`down ${x} ${y} ${button}`);
  }
  async up(button = 1) {
    await this.page.mouse.up({ button: buttonNames[button] });
    this.buttons &= ~button;
    this.lines.push(`up ${this.x} ${this.y} ${button}`);
  }
  async key(name) {
    await this.page.keyboard.press(keyNames[name]);
    this.lines.push(`key ${name}`);
  }
  async text(character) {
    await this.page.keyboard.press(character);
    this.lines.push(`text ${character}`);
  }
  async shift(state) {
    await (state === 'down' ? this.page.keyboard.down('Shift') : this.page.keyboard.up('Shift'));
    this.lines.push(`shift ${state}`);
  }
  async command(character) {
    await this.page.keyboard.press(`Control+${character}`);
    this.lines.push(`command ${character}`);
  }
  async resize(width, height) {
    await this.page.setViewportSize({ width, height: height + usageHeight });
    await this.page.waitForFunction(([w, h]) => {
      const canvas = document.getElementById('canvas');
      return canvas.width === w && canvas.height === h;
    }, [width, height]);
    this.lines.push(`resize ${width} ${height}`);
  }
}

// The shaky wave of the desktop window test: a zigzag of +-4 pixels around
// y = 200 + 80 sin(i / 12) is what the smoothing takes out.
const waveY = (i) => Math.trunc(200 + 80 * Math.sin(i / 12.0) + (i % 2 ? 4 : -4));
async function drawWave(session, x0 = 100, step = 5, points = 120) {
  await session.down(x0, waveY(0));
  for (let i = 1; i <= points; ++i) await session.move(x0 + i * step, waveY(i));
  await session.up();
}

function writePpm(file, frame) {
  const rgb = Buffer.alloc(frame.width * frame.height * 3);
  for (let i = 0, j = 0; i < frame.data.length; i += 4, j += 3) frame.data.copy(rgb, j, i, i + 3);
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${frame.width} ${frame.height}\n255\n`), rgb]));
}

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, `${file} is no binary PPM`);
  return { width: Number(header[1]), height: Number(header[2]), rgb: bytes.subarray(header[0].length) };
}

// The desktop build's frame after the same session, compared byte for byte.
function assertSameAsDesktop(name, frame, lines) {
  if (!frame) return assertSameLines(name, lines);
  assert.ok(replay && fs.existsSync(replay), 'TUK_REPLAY names no replay program');
  const sessionFile = path.join(output, `${name}.events`);
  const desktopFile = path.join(output, `${name}-desktop.ppm`);
  fs.writeFileSync(sessionFile, lines.join('\n') + '\n');
  execFileSync(replay, [sessionFile, desktopFile], { stdio: ['ignore', 'inherit', 'inherit'], timeout: 120000 });
  const desktop = readPpm(desktopFile);
  writePpm(path.join(output, `${name}-browser.ppm`), frame);
  assert.deepEqual([frame.width, frame.height], [desktop.width, desktop.height], 'frame sizes differ');
  let differing = 0;
  let first = null;
  for (let p = 0; p < frame.width * frame.height; ++p) {
    const browser = frame.data.subarray(p * 4, p * 4 + 4);
    const native = desktop.rgb.subarray(p * 3, p * 3 + 3);
    if (browser[0] !== native[0] || browser[1] !== native[1] || browser[2] !== native[2] || browser[3] !== 255) {
      if (!first) first = `(${p % frame.width}, ${Math.floor(p / frame.width)}): browser ${[...browser]}, desktop ${[...native]}`;
      ++differing;
    }
  }
  assert.equal(differing, 0, `${differing} pixels differ, first at ${first}; frames in ${output}`);
}

// The shell probe's lines after the same session on the desktop: every hook
// call and control offer in the same order with the same arguments. Repaints
// and idle ticks are left out: when they come depends on each window system.
function assertSameLines(name, lines) {
  const sessionFile = path.join(output, `${name}.events`);
  const desktopFile = path.join(output, `${name}-desktop.log`);
  fs.writeFileSync(sessionFile, lines.join('\n') + '\n');
  execFileSync(replay, ['--probe', sessionFile, desktopFile], { stdio: ['ignore', 'inherit', 'inherit'], timeout: 120000 });
  const kept = (l) => l !== 'draw' && l !== 'idle';
  const desktop = fs.readFileSync(desktopFile, 'utf8').split('\n').filter((l) => l && kept(l));
  const browser = probeLines.filter(kept);
  fs.writeFileSync(path.join(output, `${name}-browser.log`), browser.join('\n') + '\n');
  assert.deepEqual(browser, desktop);
}

async function openProbe() {
  probeLines = [];
  return openDemo('probe', 200, 100, 1, 'probe.html');
}

// The lines the probe wrote after its first count ones, once the page has
// shown two more frames.
const linesAfter = async (page, count) => {
  await settle(page);
  return probeLines.slice(count);
};

test('hook calls and control offers of the shell probe are those of the desktop, arguments and flags included', async () => {
  const page = await openProbe();
  const s = new Session(page);
  // Beside the control: press, drag, release; then on the control (buffer
  // 120, 50 is window 120, 49), which makes it current for the arrow keys.
  await s.down(10, 79);
  await s.move(30, 79);
  await s.up();
  await s.down(120, 49);
  await s.move(125, 49);
  await s.up();
  for (const name of ['right', 'left', 'up', 'down']) await s.key(name);
  await s.text('a');
  // A press beside the control ends it; arrows then reach on_key.
  await s.down(7, 91);
  await s.up();
  await s.key('left');
  await s.key('down');
  for (const name of ['enter', 'backspace', 'tab', 'escape', 'delete', 'home', 'end', 'page_up', 'page_down', 'insert']) {
    await s.key(name);
  }
  await s.text('z');
  await s.shift('down');
  await s.text('A');
  await s.down(20, 30);
  await s.up();
  await s.shift('up');
  await s.command('k');
  // The secondary button, then both at once: the second press is not
  // offered to the controls and the releases call nothing.
  await s.down(40, 50, 2);
  await s.move(45, 50);
  await s.up(2);
  await s.down(50, 50, 1);
  await s.down(50, 50, 2);
  await s.up(2);
  await s.up(1);
  await s.move(51, 50);
  // A larger window: the matrix follows; the top-left pixel is (0, 149).
  await s.resize(300, 150);
  await s.down(0, 0);
  await s.up();
  await s.down(299, 149, 2);
  await s.up(2);
  await settle(page);
  assert.ok(probeLines.includes('init'), 'no on_init');
  assertSameAsDesktop('probe', null, s.lines);
  await page.context().close();
});

test('force_redraw draws, update_window only shows, idle ticks follow wait_mode, moves beside the canvas count only while pressed, message shows a box', async () => {
  const page = await openProbe();
  const key = async (k) => { const n = probeLines.length; await page.keyboard.press(k); return linesAfter(page, n); };
  const blockPixel = async () => (await canvasFrame(page)).pixel(3, 96);

  assert.ok((await key('f')).includes('draw'), 'force_redraw did not call on_draw');
  assert.deepEqual(await blockPixel(), [200, 200, 200]);
  // 'u' paints a green block at the buffer's origin (bottom left) and calls
  // update_window: the block is shown, and on_draw is not called.
  const afterUpdate = await key('u');
  assert.ok(!afterUpdate.includes('draw'), `update_window called on_draw: ${afterUpdate}`);
  assert.deepEqual(await blockPixel(), [0, 255, 0]);
  assert.ok((await key('f')).includes('draw'));
  assert.deepEqual(await blockPixel(), [200, 200, 200]);

  // wait_mode false: about 25 calls of on_idle a second (fewer on a busy machine).
  await key('w');
  const start = probeLines.length;
  await page.waitForTimeout(1000);
  const idles = probeLines.slice(start).filter((l) => l === 'idle').length;
  assert.ok(idles >= 10 && idles <= 27, `${idles} idle calls in a second`);
  await key('w');
  await page.waitForTimeout(100);
  const quiet = probeLines.length;
  await page.waitForTimeout(500);
  assert.deepEqual(probeLines.slice(quiet).filter((l) => l === 'idle'), [], 'idle calls in wait mode');

  // Over the rest of the page (the usage line above the canvas) the pointer
  // reaches the shell only during a press that began on the canvas, as a
  // desktop window hears the pointer outside it only while it holds it.
  const before = probeLines.length;
  await page.mouse.move(20, 10);
  assert.deepEqual(await linesAfter(page, before), [], 'a move beside the canvas reached the shell');
  await page.mouse.move(20, usageHeight + 10);
  await page.mouse.down();
  await settle(page);
  const pressed = probeLines.length;
  await page.mouse.move(30, 10);
  await page.mouse.up();
  assert.deepEqual((await linesAfter(page, pressed)).filter((l) => l !== 'draw'),
    ['c.move 30 121 1', 'move 30 121 1', 'c.up 30 121 0', 'up 30 121 0']);

  // The message box: the page's modal alert, titled as on the desktop.
  const shown = new Promise((resolve) => page.once('dialog', async (d) => { resolve(d.message()); await d.accept(); }));
  await page.keyboard.press('m');
  assert.equal(await shown, 'TUK Message\n\nprobe message');
  await page.context().close();
});

test('the start-up frame is white with the slider and its label, and equals the desktop one', async () => {
  requests.length = 0;
  const page = await openDemo('start-up', 800, 400);
  // The page, the program and its WebAssembly, all from the page's own server.
  const own = `http://127.0.0.1:${server.address().port}/`;
  assert.deepEqual([...new Set(requests)].sort(),
    [own, `${own}smooth_freehand.js`, `${own}smooth_freehand.wasm`]);
  assert.equal(await page.title(), caption);
  assert.match(await page.textContent('#usage'), /left mouse button/);
  const frame = await canvasFrame(page);
  assert.deepEqual([frame.width, frame.height], [800, 400]);
  assert.deepEqual(frame.pixel(700, 30), [255, 255, 255]);
  assert.deepEqual(frame.pixel(400, 200), [255, 255, 255]);
  assert.ok(near(frame.pixel(3, 391), sliderBackground, 1), `slider background ${frame.pixel(3, 391)}`);
  // "Degree = 10" in dark strokes inside the slider's left part; the pointer at 10 of 1 ... 30.
  assert.ok(count(frame, 5, 384, 100, 396, isDark) > 10, 'no label');
  assert.ok(Math.abs(pointerCentre(frame) - (6 + 333 * 9 / 29)) < 1.5, `pointer at ${pointerCentre(frame)}`);
  assertSameAsDesktop('start-up', frame, []);
  await page.screenshot({ path: path.join(output, 'start-up.png') });
  await page.context().close();
});

test('a wavy drag draws the red curve along it over the thin line; slider and keys change it', async () => {
  const page = await openDemo('session', 800, 400);
  const session = new Session(page);
  await drawWave(session);
  const drawn = await canvasFrame(page);
  await page.screenshot({ path: path.join(output, 'drawn.png') });

  // Along the wave, within a few pixels of the unshaken sine: the curve's red.
  let red = 0;
  for (let i = 10; i <= 110; i += 4) {
    const x = 100 + i * 5;
    const y = Math.trunc(200 + 80 * Math.sin(i / 12.0));
    let found = false;
    for (let dy = -3; dy <= 3 && !found; ++dy) found = isCurveRed(drawn.pixel(x, y + dy));
    red += found;
  }
  assert.ok(red >= 24, `the red curve was found at ${red} of 26 places along the drag`);
  // The raw line's zigzag shows as the thin blue-green line next to the curve.
  assert.ok(count(drawn, 95, 130, 130, 240, isThinLine) > 0, 'no thin line near the start');
  assert.deepEqual(drawn.pixel(700, 30), [255, 255, 255]);

  // Drag the slider's pointer to the right: more passes, a smoother curve.
  const before = pointerCentre(drawn);
  const label = (frame) => {
    const bytes = [];
    for (let y = 384; y <= 396; ++y) for (let x = 5; x <= 100; ++x) bytes.push(...frame.pixel(x, y));
    return bytes;
  };
  await session.down(109, 391);
  for (let x = 120; x <= 250; x += 10) await session.move(x, 391);
  await session.up();
  const dragged = await canvasFrame(page);
  await page.screenshot({ path: path.join(output, 'slider-dragged.png') });
  const after = pointerCentre(dragged);
  assert.ok(after > before + 120, `pointer moved from ${before} to ${after}`);
  assert.notDeepEqual(label(dragged), label(drawn), 'the label did not change');
  assert.ok(count(dragged, 0, 0, 799, 370, (p) => !near(p, [255, 255, 255], 0)) > 0, 'the curve is gone');
  let curveChanged = 0;
  for (let y = 0; y < 370; ++y) for (let x = 0; x < 800; ++x) {
    if (dragged.pixel(x, y).some((v, c) => v !== drawn.pixel(x, y)[c])) ++curveChanged;
  }
  assert.ok(curveChanged > 100, `only ${curveChanged} pixels of the curve changed`);

  // The slider is the current control now: each arrow moves it by 0.5 % of
  // its range, 333 * 0.005 pixels.
  for (let i = 0; i < 20; ++i) await session.key('left');
  const keyed = await canvasFrame(page);
  const moved = pointerCentre(keyed) - after;
  assert.ok(Math.abs(moved + 20 * 333 * 0.005) < 1.5, `20 left arrows moved the pointer by ${moved}`);
  assert.notDeepEqual(label(keyed), label(dragged), 'the label did not follow the keys');
  for (let i = 0; i < 3; ++i) await session.key('right');

  // A larger window: the buffer follows, the slider is scaled with it.
  await session.resize(1000, 600);
  const resized = await canvasFrame(page);
  await page.screenshot({ path: path.join(output, 'resized.png') });
  assert.deepEqual([resized.width, resized.height], [1000, 600]);
  assert.deepEqual(resized.pixel(990, 10), [255, 255, 255]);
  // The slider's background at (3, 8) of the 800 x 400 window (y up) is at
  // (3.75, 12) of this one.
  assert.ok(near(resized.pixel(3, 599 - 12), sliderBackground, 1), `slider at ${resized.pixel(3, 587)}`);
  // The line keeps its coordinates, y up: it is now 200 pixels lower down.
  assert.ok(count(resized, 100, 300, 700, 500, isCurveRed) > 100, 'the curve went away');
  assert.equal(count(resized, 0, 0, 999, 250, isCurveRed), 0, 'curve pixels where the line was');
  await drawWave(session, 300, 4, 100);

  const final = await canvasFrame(page);
  await page.screenshot({ path: path.join(output, 'session.png') });
  assertSameAsDesktop('session', final, session.lines);
  await page.context().close();
});

test('on a screen of two device pixels per CSS pixel the buffer and the mouse follow', async () => {
  const page = await openDemo('device-pixels', 500, 300, 2);
  const frame0 = await canvasFrame(page);
  assert.deepEqual([frame0.width, frame0.height], [1000, 600]);
  const cssSize = await page.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return [box.width, box.height];
  });
  assert.deepEqual(cssSize, [500, 300]);
  // A drag at CSS (100 ... 400, 150) lies at buffer (200 ... 800, 300).
  await page.mouse.move(100, 150 + usageHeight);
  await page.mouse.down();
  for (let x = 110; x <= 400; x += 10) await page.mouse.move(x, 150 + usageHeight);
  await page.mouse.up();
  const frame = await canvasFrame(page);
  await page.screenshot({ path: path.join(output, 'device-pixels.png') });
  for (const x of [300, 500, 700]) {
    let found = false;
    for (let dy = -3; dy <= 3 && !found; ++dy) found = isCurveRed(frame.pixel(x, 300 + dy));
    assert.ok(found, `no curve at buffer (${x}, 300)`);
  }
  assert.equal(count(frame, 0, 0, 999, 250, isCurveRed), 0, 'curve pixels far from the drag');
  await page.context().close();
});

test('a finger drawing the wave on a touch screen draws what the mouse draws', async () => {
  const page = await openDemo('touch', 800, 400, 1, '', true);
  const input = await page.context().newCDPSession(page);
  const touch = (type, x, y) => input.send('Input.dispatchTouchEvent',
    { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y: y + usageHeight }] });
  const lines = [`down 100 ${waveY(0)} 1`];
  await touch('touchStart', 100, waveY(0));
  for (let i = 1; i <= 120; ++i) {
    await touch('touchMove', 100 + i * 5, waveY(i));
    lines.push(`move ${100 + i * 5} ${waveY(i)} 1`);
  }
  await touch('touchEnd');
  lines.push(`up ${100 + 120 * 5} ${waveY(120)} 1`);
  const frame = await canvasFrame(page);
  await page.screenshot({ path: path.join(output, 'touch.png') });
  assert.ok(count(frame, 100, 100, 700, 300, isCurveRed) > 100, 'no curve drawn by touch');
  assertSameAsDesktop('touch', frame, lines);
  await page.context().close();
});

test('at 16 device pixels per CSS pixel the frame that does not fit is not made: the canvas keeps its size, and the console hears it once', async () => {
  // 1920 x 1080 CSS pixels at a ratio of 16 ask for two buffers of 2 GB.
  const warnings = [];
  const context = await browser.newContext({
    viewport: { width: 1920, height: 1080 + usageHeight }, deviceScaleFactor: 16,
  });
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`dpr-16: console: ${m.text()}`);
    if (m.type() === 'warning') warnings.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(`dpr-16: uncaught: ${e.message}`));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => {
    const canvas = document.getElementById('canvas');
    return canvas && canvas.tukContext && canvas.tukContext.getImageData(10, 10, 1, 1).data[3] === 255;
  });
  // A resize asks again; the answer is the same, and said no second time.
  await page.setViewportSize({ width: 1900, height: 1000 + usageHeight });
  await settle(page);
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return [canvas.width, canvas.height];
  });
  assert.deepEqual(size, [800, 400], 'the canvas keeps the frame it had');
  const said = warnings.filter((w) => w.includes('does not fit in memory'));
  assert.equal(said.length, 1, `warnings: ${warnings.join(' | ')}`);
  assert.match(said[0], /a frame of 30720 x 17280 pixels does not fit in memory; the canvas keeps its 800 x 400 pixels/);
  assert.deepEqual(problems.filter((p) => p.startsWith('dpr-16:')), []);
  await context.close();
});

test('a second finger and a touchcancel end the press quietly, and the next touch draws', async () => {
  const page = await openDemo('touchcancel', 800, 400, 1, '', true);
  const input = await page.context().newCDPSession(page);
  const at = (x, y, id) => ({ x, y: y + usageHeight, id });
  await input.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(100, 200, 1)] });
  await input.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(100, 200, 1), at(300, 250, 2)] });
  await input.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(150, 210, 1), at(320, 240, 2)] });
  await input.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  await settle(page);
  // A new one-finger stroke is a new press that draws.
  const before = count(await canvasFrame(page), 0, 0, 799, 350, isCurveRed);
  await input.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(400, waveY(0), 3)] });
  for (let i = 1; i <= 60; ++i) {
    await input.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(400 + i * 5, waveY(i), 3)] });
  }
  await input.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const after = count(await canvasFrame(page), 0, 0, 799, 350, isCurveRed);
  assert.ok(after > before + 100, `the stroke after the cancel drew ${after - before} pixels`);
  assert.deepEqual(problems.filter((p) => p.startsWith('touchcancel:')), []);
  await page.context().close();
});

test('no console error and no uncaught exception', () => {
  assert.deepEqual(problems, []);
});
