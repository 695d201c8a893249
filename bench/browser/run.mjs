// Runs the redraw timing in headless Chromium (the page bench.html of the
// browser build) and on the desktop, and prints both (the best of the timed
// redraws, the median in brackets) with the ratio of the best ones, and
// the sizes of the demo's WebAssembly and JavaScript files:
//
//     node bench/browser/run.mjs BROWSER_BUILD_BIN NATIVE_TIMING_PROGRAM
//
// The two builds draw the same lines; their frame checksums must agree.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The test driver is installed with the browser test's packages.
const require = createRequire(path.join(here, '../../tests/web/package.json'));
const { chromium } = require('playwright-core');

const [site, nativeProgram] = process.argv.slice(2);
if (!site || !nativeProgram) {
  console.error('usage: node run.mjs BROWSER_BUILD_BIN NATIVE_TIMING_PROGRAM');
  process.exit(2);
}

const parse = (text) => Object.fromEntries(text.split('\n').filter((l) => l.startsWith('redraw/'))
  .map((l) => {
    const [name, ms, , sum, drawMs, medianMs] = l.split(' ');
    return [name, { ms: Number(ms), sum, drawMs: Number(drawMs), medianMs: Number(medianMs) }];
  }));

const server = await serve(site, 0);
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: process.env.TUK_CHROMIUM || '/usr/bin/chromium', headless: true, args });
let browserText;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(`http://127.0.0.1:${server.address().port}/bench.html`);
  await page.waitForFunction(() => document.getElementById('results').textContent.includes('done'), null,
    { timeout: 120000 });
  browserText = await page.textContent('#results');
  if (errors.length) throw new Error(`the page reported: ${errors.join('; ')}`);
} finally {
  await browser.close();
  server.close();
}
const nativeText = execFileSync(nativeProgram, { encoding: 'utf8' });
const inBrowser = parse(browserText);
const onDesktop = parse(nativeText);

let same = true;
// Best of the program's timed redraws; the medians follow in brackets.
console.log('| redraw | Chromium (ms) | native (ms) | ratio | on_draw alone: Chromium / native (ms) | same frame |');
console.log('|---|---:|---:|---:|---:|---|');
for (const name of Object.keys(onDesktop)) {
  const b = inBrowser[name];
  const n = onDesktop[name];
  const equal = b && b.sum === n.sum;
  same &&= equal;
  const shown = (r) => `${r.ms.toFixed(2)} (${r.medianMs.toFixed(2)})`;
  console.log(`| ${name} | ${b ? shown(b) : '-'} | ${shown(n)} | ${b ? (b.ms / n.ms).toFixed(2) : '-'} | ` +
    `${b ? b.drawMs.toFixed(2) : '-'} / ${n.drawMs.toFixed(2)} | ${equal ? 'yes' : 'NO'} |`);
}
const size = (name) => fs.statSync(path.join(site, name)).size;
const wasm = size('smooth_freehand.wasm');
const js = size('smooth_freehand.js');
console.log(`smooth_freehand.wasm ${wasm} bytes + smooth_freehand.js ${js} bytes = ${((wasm + js) / 1024).toFixed(1)} KiB`);
if (!same) {
  console.error('the browser and the desktop drew different frames');
  process.exit(1);
}
