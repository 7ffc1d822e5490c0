// Frames a second of the browser build on each screen, in headless Chromium (SwiftShader's
// WebGL), walked through as a player does. The game draws one frame per animation frame, so a
// screen keeps the browser's rate as long as its frame fits in the browser's frame; the figure
// is the page's own animation-frame rate while the game runs, the time between them beside it.
//   node bench/web.mjs PAGE_FOLDER ROUNDS SECONDS    prints the section for bench/RESULTS.md
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { loadavg, cpus, tmpdir } from 'node:os';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';

const root = fileURLToPath(new URL('..', import.meta.url));
const require = createRequire(`${root}/tests/web/package.json`);
const { chromium } = require('playwright-core');
const { lighthouseScores } = await import(new URL('../tests/web/lighthouse.mjs', import.meta.url));
const { frames } = await import(new URL('../tests/web/engines.mjs', import.meta.url));
const [pageFolder = `${root}/build-web`, roundsArg = '3', secondsArg = '3'] = process.argv.slice(2);
const rounds = Number(roundsArg), seconds = Number(secondsArg);

const centre = { newGame: [400, 475], options: [400, 375], help: [400, 275], highScores: [400, 175],
  name: [400, 475], back: [400, 375], helpBack: [200, 75], mainMenu: [200, 75] };

async function point(page, [vx, vy]) {
  const r = await page.locator('#canvas').boundingBox();
  return [r.x + vx * r.width / 800, r.y + (600 - vy) * r.height / 600];
}
async function click(page, where) {
  await page.mouse.move(...await point(page, where));
  await page.mouse.down();
  await page.mouse.up();
  await frames(page, 3);
}
// The animation frames of the next few seconds: their rate, and the time between them.
async function measure(page, ms) {
  return page.evaluate((ms) => new Promise((done) => {
    const times = [], work = [];
    const step = (now) => {
      times.push(now);
      // Called after the game's own callback of this frame and the frame it ran on the way:
      // the time since the frame began is the game's work in it.
      work.push(performance.now() - now);
      if (now - times[0] < ms) requestAnimationFrame(step);
      else {
        const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
        work.sort((a, b) => a - b);
        done({ fps: gaps.length / ((times.at(-1) - times[0]) / 1000),
          work: work[work.length >> 1], workP99: work[Math.min(work.length - 1, Math.floor(work.length * 0.99))],
          median: gaps[gaps.length >> 1], p99: gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * 0.99))] });
      }
    };
    requestAnimationFrame(step);
  }), ms);
}

// Each screen: how to reach it from the main menu, and how to return.
const screens = [
  ['main menu (New Game under the mouse)', async (p) => { await p.mouse.move(...await point(p, centre.newGame)); await frames(p, 3); }, async () => {}],
  ['help', (p) => click(p, centre.help), (p) => click(p, centre.helpBack)],
  ['high scores', (p) => click(p, centre.highScores), (p) => click(p, centre.mainMenu)],
  ['options', (p) => click(p, centre.options), (p) => click(p, centre.back)],
  ['name entry (typing)', async (p) => { await click(p, centre.options); await click(p, centre.name); for (const k of 'benchmark') await p.keyboard.press(k); },
    async (p) => { await p.keyboard.press('Enter'); await frames(p, 3); await click(p, centre.back); }],
  ['playing', (p) => click(p, centre.newGame), async (p) => { await p.keyboard.press('Escape'); await frames(p, 3); await click(p, [400, 475]); }],
  ['paused', async (p) => { await click(p, centre.newGame); await p.keyboard.press('Escape'); await frames(p, 3); },
    (p) => click(p, [400, 475])],
];

const loadBefore = loadavg()[0];
const work = mkdtempSync(`${tmpdir()}/quorvin-bench-`);
const log = `${work}/served.log`;
function serve(folder) {
  return new Promise((resolve) => {
    const child = spawn(`${root}/tools/serve-web`, [folder], { stdio: ['ignore', 'pipe', 'inherit'],
      env: { ...process.env, QUORVIN_SERVE_LOG: log } });
    child.stdout.once('data', (d) => resolve({ child, url: String(d).trim() }));
  });
}
const server = await serve(pageFolder);
// The floor: a page with nothing on it, served the same way.
writeFileSync(`${work}/index.html`, '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Empty</title></head><body></body></html>\n');
const empty = await serve(work);
const browser = await chromium.launch({ executablePath: process.env.QUORVIN_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'] });

// A first visit, each in a browser profile of its own (nothing cached): the bytes the server
// sent, the service worker's own fetches included, and the time from the navigation to the
// main menu's first frame (the empty page: to its load event); then a second start, from the
// worker's cache.
const served = () => readFileSync(log, 'utf8').split('\n').filter(Boolean).reduce((sum, line) => sum + Number(line.split(' ')[1]), 0);
const visits = { game: [], gameAgain: [], empty: [] };
for (let round = 0; round < rounds; ++round) {
  for (const which of ['empty', 'game']) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const page = await context.newPage();
    writeFileSync(log, '');
    if (which === 'empty') {
      await page.goto(empty.url, { waitUntil: 'load' });
      const ms = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
      visits.empty.push({ ms, bytes: served() });
    } else {
      await page.goto(server.url);
      await page.waitForFunction(() => Module.firstFrameAt !== undefined);
      const ms = await page.evaluate(() => Module.firstFrameAt);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => {}));
      await page.waitForFunction(async () => (await caches.keys()).length > 0);
      visits.game.push({ ms, bytes: served() });
      writeFileSync(log, '');
      await page.reload();
      await page.waitForFunction(() => Module.firstFrameAt !== undefined);
      visits.gameAgain.push({ ms: await page.evaluate(() => Module.firstFrameAt), bytes: served() });
    }
    await context.close();
  }
}
// Lighthouse, three runs as a phone and three as a desktop, before the screens: its own browser.
const lighthouse = await lighthouseScores(server.url, 3);
const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
await page.goto(server.url);
await page.waitForFunction(() => Module.running === true);
await frames(page, 30);
const blank = await measure(page, seconds * 1000); // the menu before anything: the page's own rate
const results = screens.map(() => []);
for (let round = 0; round < rounds; ++round)
  for (const [i, [, enter, leave]] of screens.entries()) {
    await enter(page);
    await frames(page, 10);
    results[i].push(await measure(page, (screens[i][0] === 'playing' ? Math.min(seconds, 2) : seconds) * 1000));
    await leave(page);
    await frames(page, 10);
  }
const version = browser.version();
const renderer = await page.evaluate(() => {
  const gl = document.createElement('canvas').getContext('webgl');
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
});
await browser.close();
server.child.kill();
empty.child.kill();
rmSync(work, { recursive: true, force: true });

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const pageBytes = ['index.html', 'quorvin.js', 'quorvin.wasm'].reduce((sum, name) => sum + readFileSync(`${pageFolder}/${name}`).length, 0);
console.log(`Measured ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC with \`tools/bench --web\`.`);
console.log('');
console.log(`- Chromium ${version}, headless, WebGL through ${renderer}; the page at 1000x700, the canvas 800x600.`);
console.log(`- ${rounds} rounds of ${seconds} s per screen (playing: ${Math.min(seconds, 2)} s, before its lives run out); medians over the rounds.`);
console.log(`- Machine: ${cpus().length} processors, shared; load average (1 minute) at the start and the end: ${loadBefore.toFixed(2)} and ${loadavg()[0].toFixed(2)}.`);
console.log(`- The page's own rate on the main menu at the start: ${blank.fps.toFixed(1)} frames a second.`);
console.log('');
console.log(`The first visit (${rounds} visits each, medians; the page's three files are ${pageBytes} bytes):`);
console.log('');
console.log('| Page | Bytes downloaded | From the navigation to the first frame (empty page: to its load event), ms |');
console.log('|---|---|---|');
for (const [name, key] of [['an empty page', 'empty'], ['the game, first visit', 'game'], ['the game, next start (from the service worker\'s cache)', 'gameAgain']])
  console.log(`| ${name} | ${median(visits[key].map((v) => v.bytes))} | ${median(visits[key].map((v) => v.ms)).toFixed(0)} |`);
console.log('');
console.log('Lighthouse 12.2.3 on the same page from the same server (uncompressed), medians of three runs each; the phone is Lighthouse\'s default (slow 4G, a processor four times slower, both simulated):');
console.log('');
console.log('| Run as | Performance | Accessibility | Best practices | SEO | Total blocking time, ms | Largest contentful paint, ms | First contentful paint, ms | Speed index, ms | Performance in each run |');
console.log('|---|---|---|---|---|---|---|---|---|---|');
for (const form of ['phone', 'desktop']) {
  const m = lighthouse[form];
  console.log(`| a ${form} | ${m.performance} | ${m.accessibility} | ${m['best-practices']} | ${m.seo} | ${m.TBT} | ${m.LCP} | ${m.FCP} | ${m.SI} | ${lighthouse.runs[form].map((r) => r.performance).join(', ')} |`);
}
console.log('');
console.log('| Screen | Frames a second | Time between frames, median / p99 ms | The game\'s work in a frame, median / p99 ms |');
console.log('|---|---|---|---|');
for (const [i, [name]] of screens.entries())
  console.log(`| ${name} | ${median(results[i].map((r) => r.fps)).toFixed(1)} | ${median(results[i].map((r) => r.median)).toFixed(1)} / ${median(results[i].map((r) => r.p99)).toFixed(1)} | ${median(results[i].map((r) => r.work)).toFixed(2)} / ${median(results[i].map((r) => r.workP99)).toFixed(2)} |`);
