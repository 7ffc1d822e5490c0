// Frames a second of the browser build on each engine (tests/web/engines.mjs), beside its floor:
// a WebGL canvas of the same size that is only cleared each animation frame, on the same page
// layout, measured in the same run. The game draws one frame per animation frame, so a screen
// whose frame fits in the browser's keeps the floor's rate.
//   node bench/engines.mjs PAGE_FOLDER ROUNDS SECONDS [ENGINES]   prints a section of RESULTS.md
// Firefox and WebKit need an X display (DISPLAY): tools/bench --web starts one.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { cpus, loadavg, tmpdir } from 'node:os';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { engines, frames } from '../tests/web/engines.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const [pageFolder = `${root}/build-web`, roundsArg = '3', secondsArg = '3', chosenArg = 'chromium firefox webkit'] = process.argv.slice(2);
const rounds = Number(roundsArg), seconds = Number(secondsArg);

// The page's folder with the floor beside the game: the same canvas in the same place.
const folder = mkdtempSync(`${tmpdir()}/quorvin-engines-`);
cpSync(pageFolder, folder, { recursive: true });
writeFileSync(`${folder}/floor.html`, `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Floor</title>
<style>html, body { margin: 0; background: #202020; } main { display: flex; flex-direction: column; align-items: center; }
canvas { display: block; width: 800px; height: 600px; }</style></head>
<body><main><canvas id="canvas" width="800" height="600"></canvas></main><script>
const gl = document.getElementById('canvas').getContext('webgl', { alpha: false, depth: true, antialias: false });
const frame = () => { gl.clearColor(0, 0, 0, 0.5); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
</script></body></html>\n`);
const server = await new Promise((resolve) => {
  const child = spawn(`${root}/tools/serve-web`, [folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  child.stdout.once('data', (d) => resolve({ child, url: String(d).trim() }));
});

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
async function waitUntil(page, test) {
  const end = Date.now() + 60000;
  while (!(await page.evaluate(test).catch(() => false))) {
    if (Date.now() > end) throw new Error(`never: ${test}`);
    await sleep(50);
  }
}
async function click(page, [vx, vy]) {
  const r = await page.locator('#canvas').boundingBox();
  await page.mouse.click(r.x + vx * r.width / 800, r.y + (600 - vy) * r.height / 600);
  await frames(page, 3);
}
// The animation frames of the next few seconds, counted in the page.
const rate = (page, ms) => page.evaluate((ms) => new Promise((done) => {
  const times = [];
  const step = (now) => {
    times.push(now);
    if (now - times[0] < ms) requestAnimationFrame(step);
    else done((times.length - 1) / ((times.at(-1) - times[0]) / 1000));
  };
  requestAnimationFrame(step);
}), ms);

// Each screen: how to reach it from the main menu, how long to count, how to return. A game
// runs about three seconds before its lives run out.
const screens = [
  ['main menu', async (p) => { await p.mouse.move(...await (async () => { const r = await p.locator('#canvas').boundingBox(); return [r.x + 400 * r.width / 800, r.y + 125 * r.height / 600]; })()); }, seconds, async () => {}],
  ['help', (p) => click(p, [400, 275]), seconds, (p) => click(p, [200, 75])],
  ['a running game', (p) => click(p, [400, 475]), Math.min(seconds, 2),
    async (p) => { await p.keyboard.press('Escape'); await frames(p, 3); await click(p, [400, 475]); }],
];

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const loadBefore = loadavg()[0];
const rows = [];
for (const name of chosenArg.split(/\s+/).filter(Boolean)) {
  const running = await engines[name].start(process.env.DISPLAY);
  const context = await running.newContext({ viewport: { width: 1000, height: 700 } });
  const results = { floor: [] };
  for (const [screen] of screens) results[screen] = [];
  let game;
  // The floor and the game take turns, each the only page while it is counted.
  for (let round = 0; round < rounds; ++round) {
    const floor = await context.newPage();
    await floor.goto(`${server.url}floor.html`);
    await frames(floor, 30);
    results.floor.push(await rate(floor, seconds * 1000));
    await floor.goto('about:blank');
    await floor.close();
    game = await context.newPage();
    await game.goto(server.url);
    await waitUntil(game, () => window.Module && Module.running === true && Module.firstFrameAt !== undefined);
    await frames(game, 30);
    for (const [screen, enter, s, leave] of screens) {
      await enter(game);
      await frames(game, 10);
      results[screen].push(await rate(game, s * 1000));
      await leave(game);
      await frames(game, 10);
    }
    if (round + 1 < rounds) {
      await game.goto('about:blank');
      await game.close();
    }
  }
  const ua = await game.evaluate(() => navigator.userAgent);
  rows.push({ name, ua, floor: median(results.floor), screens: screens.map(([screen]) => median(results[screen])) });
  await context.close();
  await running.close();
}
server.child.kill();
rmSync(folder, { recursive: true, force: true });

console.log(`Measured ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC with \`tools/bench --web\`: each engine's animation frames a second on the page at 1000x700, the canvas 800x600, beside the floor (a WebGL canvas of that size only cleared each frame) in the same run; ${rounds} rounds of ${seconds} s (a running game: ${Math.min(seconds, 2)} s), medians. Chromium headless (SwiftShader), Firefox and WebKitGTK on Xvfb (Mesa's llvmpipe). Machine: ${cpus().length} processors, shared; load average (1 minute) at the start and the end: ${loadBefore.toFixed(2)} and ${loadavg()[0].toFixed(2)}.`);
console.log('');
console.log(`| Engine | Floor | ${screens.map(([s]) => s).join(' | ')} |`);
console.log(`|---|---|${screens.map(() => '---|').join('')}`);
for (const row of rows)
  console.log(`| ${row.name} | ${row.floor.toFixed(1)} | ${row.screens.map((fps) => `${fps.toFixed(1)} (${Math.round(100 * fps / row.floor)}%)`).join(' | ')} |`);
console.log('');
for (const row of rows) console.log(`- ${row.name}: ${row.ua}`);
