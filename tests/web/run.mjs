// The browser build played on three engines (engines.mjs: Chromium headless, Firefox and
// WebKitGTK on an X display) from a server on 127.0.0.1: each case drives the page as a player
// does and waits for what the canvas shows, with one generous deadline. A case that needs what an
// engine's driver cannot do is skipped there, with the reason. Closes with each engine's count
// and "web: N passed, N failed, N skipped".
//   node run.mjs PAGE_FOLDER LINUX_MAIN_MENU_PNG
//   QUORVIN_WEB_ENGINES='firefox webkit'   only these engines (all three by default)
//   QUORVIN_WEB_ONLY=WORDS                 only the cases whose name holds WORDS
import { devices } from 'playwright-core';
import { engines, frames } from './engines.mjs';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { decodePng } from './png.mjs';
import { Categories, lighthouseScores } from './lighthouse.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const pageFolder = process.argv[2] ?? `${root}/build-web`;
const linuxMenu = process.argv[3] ?? `${root}/docs/screenshots/main-menu.png`;
const Deadline = 30000;
const CaseLimit = 300000;
const OldTableKey = 'quorvin/highScores.dat';

// ---- What the screen shows, in the game's virtual units (origin bottom left, 800x600) ----------

const box = (left, top, right, bottom) => ({ left, top, right, bottom });
const NewGame = box(300, 500, 500, 450), Options = box(300, 400, 500, 350);
const HighScores = box(300, 200, 500, 150), Exit = box(300, 100, 500, 50);
const NameField = box(290, 500, 510, 450), OptionsBack = box(290, 400, 510, 350);
const QuitToMenu = box(280, 500, 520, 450), Resume = box(280, 400, 520, 350);
const MainMenu = box(100, 100, 300, 50);
const centre = (b) => [(b.left + b.right) / 2, (b.top + b.bottom) / 2];

const white = (p) => p[0] > 180 && p[1] > 180 && p[2] > 180;
const green = (p) => p[1] > 150 && p[0] < 60 && p[2] < 60;
const bright = (p) => white(p) || green(p);
const isCrate = (p) => p[0] > 70 && p[0] > p[2] + 40 && p[1] > 30;

// The outline's top edge is a line of the box's width, white or green, that does not go on
// beyond its ends (the crate may stand beside it).
function outlined(shot, b, colour = bright) {
  for (const y of [599 - b.top, 600 - b.top, 601 - b.top]) {
    if (y < 0 || y >= shot.height) continue;
    let lit = 0;
    for (let x = b.left; x < b.right; ++x) lit += colour(shot.at(x, y));
    if (lit >= 0.9 * (b.right - b.left) && !bright(shot.at(b.left - 4, y)) &&
        !bright(shot.at(b.right + 4, y)))
      return true;
  }
  return false;
}

// Bright pixels in a box of the virtual screen, off its outline.
function lit(shot, b) {
  let n = 0;
  for (let y = 604 - b.top; y < 597 - b.bottom; ++y)
    for (let x = b.left + 4; x < b.right - 3; ++x) n += bright(shot.at(x, y));
  return n;
}
// A button's caption drawn: the font's textures are there.
const captioned = (shot, b) => lit(shot, b) > 40;

const screens = {
  menu: (s) => outlined(s, NewGame) && outlined(s, Options) && outlined(s, HighScores) && outlined(s, Exit),
  options: (s) => outlined(s, NameField) && outlined(s, OptionsBack),
  paused: (s) => outlined(s, QuitToMenu) && outlined(s, Resume),
  playing: (s) => !outlined(s, QuitToMenu) && !outlined(s, Resume) && !outlined(s, NewGame) && findCrate(s) !== null,
  gameOver: (s) => outlined(s, MainMenu) && !outlined(s, NewGame) && !outlined(s, Resume),
  highScores: (s) => outlined(s, MainMenu) && !outlined(s, NewGame),
};

function findCrate(shot) {
  let left = 800, right = -1, top = 600, bottom = -1;
  for (let y = 60; y < 600; ++y)
    for (let x = 0; x < 800; ++x)
      if (isCrate(shot.at(x, y))) {
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
  return right < 0 ? null : [(left + right) / 2, 600 - (top + bottom) / 2];
}

// ---- Driving a page ----------------------------------------------------------------------------

// The last picture taken, kept beside a failure's line.
let lastShot = null;

async function shoot(page) {
  lastShot = await page.locator('#canvas').screenshot();
  const shot = decodePng(lastShot);
  if (!page.scaled || (shot.width === 800 && shot.height === 600)) return shot;
  // A canvas shown at another size, read back at the virtual screen's 800x600: each pixel the
  // brightest of those it covers, so that a line one device pixel wide is still seen.
  const span = (v, size, virtual) => [Math.floor(v * size / virtual), Math.max(Math.floor(v * size / virtual) + 1, Math.floor((v + 1) * size / virtual))];
  return {
    width: 800, height: 600,
    at: (x, y) => {
      const [x0, x1] = span(x, shot.width, 800), [y0, y1] = span(y, shot.height, 600);
      let best = shot.at(x0, y0);
      for (let j = y0; j < y1; ++j)
        for (let i = x0; i < x1; ++i) {
          const p = shot.at(i, j);
          if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
        }
      return best;
    },
  };
}

async function waitFor(page, test, what) {
  const end = Date.now() + Deadline;
  for (;;) {
    if (test(await shoot(page))) return;
    if (Date.now() > end) throw new Error(`the page never showed ${what}`);
  }
}


// A test of the page's own state, asked again until it holds.
// A page that is loading anew answers nothing yet.
async function waitForPage(page, test, what, arg = null) {
  const end = Date.now() + Deadline;
  while (!(await page.evaluate(test, arg).catch(() => false))) {
    if (Date.now() > end) throw new Error(`the page never showed ${what}`);
    await page.waitForTimeout(50);
  }
}

// Virtual units to the page's pixels: the canvas shows the 800x600 screen at its own size.
async function toPage(page, vx, vy) {
  const r = await page.locator('#canvas').boundingBox();
  return [r.x + vx * r.width / 800, r.y + (600 - vy) * r.height / 600];
}

// Returns once the game has run a frame after everything sent so far: the page's events reach
// the game at its next frame, and its keys and clicks are read one frame at a time.
const settle = (page) => frames(page, 3);

async function hover(page, vx, vy) {
  const [x, y] = await toPage(page, vx, vy);
  await page.mouse.move(x, y);
}

async function click(page, b) {
  const [vx, vy] = Array.isArray(b) ? b : centre(b);
  await page.mouse.click(...await toPage(page, vx, vy));
  await settle(page);
}

// A key, with Shift held over frames of its own where asked: the game reads Shift as it stands
// in the frame that takes the letter.
async function press(page, key) {
  const shifted = key.startsWith('Shift+');
  if (shifted) {
    await page.keyboard.down('Shift');
    await settle(page);
  }
  await page.keyboard.press(shifted ? key.slice(6) : key);
  await settle(page);
  if (shifted) {
    await page.keyboard.up('Shift');
    await settle(page);
  }
}

// New Game, then the game running: a game after one left paused starts paused.
async function newGame(page) {
  await click(page, NewGame);
  await waitInGame(page, (s) => screens.playing(s) || screens.paused(s), 'a game');
  if (screens.paused(await shoot(page))) await press(page, 'Escape');
  await waitInGame(page, screens.playing, 'a game with its crate');
}

// A running game lasts a few seconds when nobody plays (at score 0 each crate stays 0.9 to
// 1.5 s, three lives): on a busy machine it can be over before the page has taken the next key.
// Waiting for a screen of the game, the game-over screen ends the wait at once.
class RanOut extends Error {}
async function waitInGame(page, test, what) {
  await waitFor(page, (s) => {
    if (test(s)) return true;
    if (screens.gameOver(s) && !screens.paused(s)) throw new RanOut(`the game ran out before the page showed ${what}`);
    return false;
  }, what);
}

// Plays a part of a row that needs a game running (from New Game on), again from the main menu
// where the game ran out first; at most four times.
async function whileRunning(page, part) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await part();
    } catch (error) {
      if (!(error instanceof RanOut) || attempt === 4) throw error;
      await click(page, MainMenu);
      await waitFor(page, screens.menu, 'the main menu after the game ran out');
    }
  }
}

// scaled: the canvas read back at 800x600 whatever its size (a phone's).
async function open(context, url = server.url, scaled = false) {
  const page = await context.newPage();
  page.scaled = scaled;
  await page.goto(url);
  await waitFor(page, screens.menu, 'the main menu');
  return page;
}

// A finger: touches as Chromium takes them from a touch screen, at the page's pixels; each step a
// list of the fingers on the screen after it ([id, x, y]), the last one empty.
async function fingers(page, ...steps) {
  const cdp = page.cdp ??= await page.context().newCDPSession(page);
  let down = [];
  for (const step of steps) {
    const type = step.length > down.length ? 'touchStart' : step.length < down.length ? 'touchEnd' : 'touchMove';
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: step.map(([id, x, y]) => ({ id, x, y })) });
    down = step;
  }
  await settle(page);
}

async function tap(page, b) {
  const [vx, vy] = Array.isArray(b) ? b : centre(b);
  await page.touchscreen.tap(...await toPage(page, vx, vy));
  await settle(page);
}

// A tap quicker than the game's frame, as a quick finger's can be: its touches in one task.
async function quickTap(page, b) {
  const [x, y] = await toPage(page, ...(Array.isArray(b) ? b : centre(b)));
  await page.evaluate(([x, y]) => {
    const canvas = document.getElementById('canvas');
    const touch = new Touch({ identifier: 1, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y });
    for (const [type, touches] of [['touchstart', [touch]], ['touchend', []]])
      canvas.dispatchEvent(new TouchEvent(type, { touches, targetTouches: touches, changedTouches: [touch], bubbles: true, cancelable: true }));
  }, [x, y]);
  await settle(page);
}

// Where an element of the page is, and whether a finger can hit it.
const boxOf = (page, selector) => page.evaluate((selector) => {
  const r = document.querySelector(selector).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}, selector);

// The table as the browser keeps it for the page (IndexedDB), read apart from the game's code.
function idb({ mode, bytes }) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('quorvin', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const tx = request.result.transaction('files', mode), files = tx.objectStore('files');
      let result = null;
      if (mode === 'readonly') {
        const got = files.get('highScores.dat');
        got.onsuccess = () => { result = got.result === undefined ? null : Array.from(got.result); };
      } else {
        files.put(new Uint8Array(bytes), 'highScores.dat');
      }
      tx.oncomplete = () => { request.result.close(); resolve(result); };
      tx.onerror = () => reject(tx.error);
    };
  });
}

async function storedTable(page) {
  const bytes = await page.evaluate(idb, { mode: 'readonly' });
  return bytes === null ? null : Buffer.from(bytes);
}

async function keepTable(page, bytes) {
  await page.evaluate(idb, { mode: 'readwrite', bytes: [...bytes] });
}

const count = (table, name, points) =>
  Array.from({ length: 10 }, (_, slot) => nameOf(table, slot) === name && pointsOf(table, slot) === points).filter(Boolean).length;

// The browser's download where the driver catches it (Chromium's), elsewhere the page's link.
async function downloadTable(page) {
  let name, bytes;
  if (page.download) {
    ({ name, bytes } = await page.download('#download-table'));
    bytes = Buffer.from(bytes);
  } else {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-table')]);
    name = download.suggestedFilename();
    bytes = readFileSync(await download.path());
  }
  if (name !== 'highScores.dat') throw new Error(`the download is named ${name}`);
  return bytes;
}

function record(name, points) {
  const r = Buffer.alloc(16);
  r[0] = name.length;
  r.write(name, 1, 'latin1');
  r.writeInt32LE(points, 12);
  return r;
}
const nameOf = (table, slot) => table.toString('latin1', 16 * slot + 1, 16 * slot + 1 + Math.min(table[16 * slot], 10));
const pointsOf = (table, slot) => table.readInt32LE(16 * slot + 12);
const lowTable = () => Buffer.concat(Array.from({ length: 10 }, (_, i) => record('low', -5 - i)));

// Through #load-table, as a player loads one: kept, and the game starts anew reading it.
// The new run is a new document: the mark left on this one is gone.
async function storeTable(page, bytes) {
  await page.evaluate(() => { window.beforeTheLoad = true; });
  await page.setInputFiles('#load-table', { name: 'highScores.dat', mimeType: 'application/octet-stream', buffer: bytes });
  await waitForPage(page, () => !window.beforeTheLoad && document.readyState === 'complete', 'the page loaded anew');
  await waitFor(page, screens.menu, 'the main menu of the new run');
}

// Ends the run with the Exit button; the page then offers a new one.
async function exitRun(page) {
  await click(page, Exit);
  await waitForPage(page, () => document.body.dataset.run === 'ended', 'the end of the run');
}

async function typeName(page, keys) {
  await click(page, Options);
  await waitFor(page, screens.options, 'the options screen');
  await click(page, NameField);
  for (const key of keys) await press(page, key);
  await press(page, 'Enter');
  await click(page, OptionsBack);
  await waitFor(page, screens.menu, 'the main menu after the options');
}

// Plays a game on to Quit To Menu. A game that ran out first recorded its result all the same:
// the main menu from its game-over screen.
async function leaveGame(page, part) {
  try {
    await part();
    await click(page, QuitToMenu);
  } catch (error) {
    if (!(error instanceof RanOut)) throw error;
    await click(page, MainMenu);
  }
  await waitFor(page, screens.menu, 'the main menu after the game');
}

// A game left at once through the pause menu: its result (0) is recorded, not saved.
async function playAndQuit(page) {
  await leaveGame(page, async () => {
    await click(page, NewGame);
    // A game after one left paused starts paused: Escape only where it runs, and at once.
    await waitInGame(page, (s) => screens.playing(s) || screens.paused(s), 'a game');
    if (!screens.paused(await shoot(page))) await press(page, 'Escape');
    await waitInGame(page, screens.paused, 'the pause menu');
  });
}

// A game the crates end: its result saved at game over, whatever the machine's speed.
async function playOut(page) {
  await click(page, NewGame);
  await waitFor(page, screens.gameOver, 'the game-over screen');
  await click(page, MainMenu);
  await waitFor(page, screens.menu, 'the main menu');
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// A game in a host page's frame, driven as a page is: the page's mouse and keyboard, the frame's
// own document.
function inFrame(frame) {
  const page = frame.page();
  const extras = {
    mouse: page.mouse, keyboard: page.keyboard, lines: [], scaled: true,
    waitForEvent: (name) => (name === 'load' ? frame.waitForNavigation() : page.waitForEvent(name)),
  };
  return new Proxy(frame, {
    get: (f, key) => (key in extras ? extras[key] : typeof f[key] === 'function' ? f[key].bind(f) : f[key]),
  });
}

// A game host's page on another site (localhost, the game being on 127.0.0.1) showing the game
// in a frame of the given size, with a page long enough to scroll.
async function hostPage(context, width, height) {
  const folder = mkdtempSync(`${tmpdir()}/quorvin-host-`);
  const game = server.url;
  writeFileSync(`${folder}/index.html`, `<!DOCTYPE html><html><body style="margin:0">
<iframe id="game" src="${game}" width="${width}" height="${height}" style="border:0" allow="fullscreen"></iframe>
<div style="height:3000px">The host's page goes on.</div></body></html>`);
  const host = await serve(folder);
  const page = await context.newPage();
  await page.goto(host.url.replace('127.0.0.1', 'localhost'));
  const frame = () => inFrame(page.frames().find((f) => f.url().startsWith(game)));
  await waitFor(frame(), screens.menu, 'the main menu in the frame');
  return { page, frame, stop: async () => { await host.stop(); rmSync(folder, { recursive: true, force: true }); } };
}

// ---- The cases ----------------------------------------------------------------------------------

const cases = [
  ['main menu: white outlines, the one under the mouse green, console lines as console.log', async (context) => {
    const page = await open(context);
    let shot = await shoot(page);
    expect(!outlined(shot, NewGame, green), 'New Game is green with the mouse away');
    await hover(page, ...centre(NewGame));
    await waitFor(page, (s) => outlined(s, NewGame, green) && !outlined(s, Options, green), 'New Game turned green');
    await hover(page, ...centre(HighScores));
    await waitFor(page, (s) => outlined(s, HighScores, green) && outlined(s, NewGame) && !outlined(s, NewGame, green),
      'the green moving to High Scores');
    const logs = page.lines.filter((l) => l.type === 'log').map((l) => l.text);
    expect(logs.some((t) => /^Performance Counter frequency: \d+ ticks per second$/.test(t)) &&
      logs.some((t) => /^Start Time: \d+$/.test(t)), `the timer's two lines as console.log: ${JSON.stringify(logs)}`);
    expect(logs.every((t) => !/[\r\n]/.test(t)), 'a console line keeps its CR LF');
    // As the desktop game prints: its two lines and nothing else, of any kind.
    // (Less the test driver's own word on the service worker it keeps from these cases.)
    const lines = page.lines.filter((l) => l.text !== 'Service Worker registration blocked by Playwright');
    expect(lines.length === 2, `the console: ${JSON.stringify(lines)}`);
  }, { needs: ['console'] }],

  ['main menu at 800x600 against the Linux build, outside the frame-rate readout', async (context) => {
    const page = await open(context);
    await hover(page, ...centre(NewGame));
    await waitFor(page, (s) => outlined(s, NewGame, green), 'New Game turned green');
    const shot = await shoot(page);
    const linux = decodePng(readFileSync(linuxMenu));
    expect(shot.width === 800 && shot.height === 600, `the canvas is ${shot.width}x${shot.height}`);
    let differ = 0, largest = 0;
    for (let y = 0; y < 600; ++y)
      for (let x = 0; x < 800; ++x) {
        if (x < 160 && y < 20) continue; // the readout: another machine's frame rate
        const a = shot.at(x, y), b = linux.at(x, y);
        const d = Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2]));
        if (d > 0) ++differ;
        largest = Math.max(largest, d);
      }
    console.log(`  main menu: ${differ} of ${800 * 600 - 160 * 20} pixels differ from the Linux build's (largest difference ${largest})`);
    expect(differ <= 2000, `${differ} pixels differ`);
  }],

  ['New Game and a hit on the crate score 1, saved at Exit', async (context) => {
    const page = await open(context);
    // As on the desktop: the crate is found while the game is paused, then Resume, the click
    // and Escape go in one go; one hit in time in four games is enough.
    for (let attempt = 0; attempt < 4; ++attempt) {
      await whileRunning(page, async () => {
        await newGame(page);
        await press(page, 'Escape');
        await waitInGame(page, screens.paused, 'the pause menu');
        const crate = findCrate(await shoot(page));
        await click(page, Resume);
        if (crate) await click(page, crate);
        await press(page, 'Escape');
        await waitInGame(page, screens.paused, 'the pause menu again');
        await click(page, QuitToMenu);
        await waitFor(page, screens.menu, 'the main menu');
      }).catch((error) => { if (!(error instanceof RanOut)) throw error; });
    }
    await exitRun(page);
    const table = await storedTable(page);
    expect(table && table.length === 160, 'a table of 160 bytes kept');
    expect(pointsOf(table, 0) === 1 && nameOf(table, 0) === '--Player--', `the hit leads the table: ${pointsOf(table, 0)}`);
  }],

  ['Escape pauses and Resume goes on', async (context) => {
    const page = await open(context);
    await whileRunning(page, async () => {
      await newGame(page);
      await press(page, 'Escape');
      await waitInGame(page, screens.paused, 'the pause menu');
      await click(page, Resume);
      await waitInGame(page, screens.playing, 'the game again');
      await press(page, 'Escape');
      await waitInGame(page, screens.paused, 'the pause menu again');
      await press(page, 'Escape');
      await waitInGame(page, screens.playing, 'the game after a second Escape');
    });
  }],

  ['name entry from the keyboard, in the downloaded table', async (context) => {
    const page = await open(context);
    await storeTable(page, lowTable());
    await typeName(page, ['Shift+Q', 'u', 'Shift+I', '7', 'Backspace', 'x']);
    await playAndQuit(page);
    await exitRun(page);
    const table = await downloadTable(page);
    expect(table.length === 160, `the download has ${table.length} bytes`);
    expect(nameOf(table, 0) === 'QuIx' && pointsOf(table, 0) === 0, `first: ${nameOf(table, 0)} ${pointsOf(table, 0)}`);
    expect(nameOf(table, 1) === 'low' && pointsOf(table, 9) === -13, 'the worst old result drops out');
  }],

  ["keys arrive as Windows' virtual-key codes, and the game's keys do nothing else on the page", async (context) => {
    const page = await open(context);
    await storeTable(page, lowTable());
    await page.evaluate(() => {
      window.prevented = [];
      document.addEventListener('keydown', (e) => {
        window.prevented.push(`${e.code}:${e.defaultPrevented}`);
        if (e.code === 'Numpad1') window.keypad = e.key;
      });
    });
    // The keypad's 1 with Num Lock off, as Chromium's driver has it, is End (35), with Num Lock
    // on (Firefox's driver) the keypad's 1 (97); Delete
    // (46), the US layout's slash (191) and semicolon (186), space, the digit 0: the name takes
    // each key's code as its character.
    await typeName(page, ['Numpad1', 'Delete', 'Slash', 'Semicolon', 'Space', 'Digit0']);
    await press(page, 'Backspace');
    await playAndQuit(page);
    await exitRun(page);
    const table = await storedTable(page);
    const bytes = [...table.subarray(1, 1 + table[0])];
    const keypad = await page.evaluate(() => window.keypad);
    expect(JSON.stringify(bytes) === JSON.stringify([keypad === 'End' ? 35 : 97, 46, 191, 186, 32, 48]),
      `the name's bytes: ${bytes} (the keypad's 1 came as ${keypad})`);
    const prevented = await page.evaluate(() => window.prevented);
    // (Firefox's driver sends its Enter as the keypad's.)
    expect(['Space:true', 'Backspace:true', 'Delete:true', 'Enter:true', 'Escape:true'].every((k) => prevented.includes(k) ||
      (k === 'Enter:true' && prevented.includes('NumpadEnter:true'))),
      `default actions: ${prevented}`);
  }],

  ['game over saves at once', async (context) => {
    const page = await open(context);
    await click(page, NewGame);
    // Three crates left alone run out.
    await waitFor(page, screens.gameOver, 'the game-over screen');
    const table = await storedTable(page);
    expect(table && table.length === 160, 'saved at game over');
    expect(nameOf(table, 0) === '--Player--' && pointsOf(table, 0) === 0, 'ten default records');
  }],

  ['the table persists across a reload and the reloaded game reads it', async (context) => {
    const page = await open(context);
    await click(page, HighScores);
    await waitFor(page, screens.highScores, 'the high scores');
    const before = await shoot(page);
    await click(page, MainMenu);
    await waitFor(page, screens.menu, 'the main menu');
    await storeTable(page, lowTable());
    await typeName(page, ['Shift+Z', 'e', 'd']);
    await playAndQuit(page);
    await exitRun(page);
    await page.reload();
    await waitFor(page, screens.menu, 'the main menu after the reload');
    await click(page, HighScores);
    // The rows differ from a table of defaults: the reloaded game read the kept one.
    await waitFor(page, (s) => {
      if (!screens.highScores(s)) return false;
      let changed = 0;
      for (let y = 120; y < 450; ++y)
        for (let x = 290; x < 600; ++x) changed += bright(s.at(x, y)) !== bright(before.at(x, y));
      return changed > 200;
    }, 'the kept results on the high scores');
    const table = await storedTable(page);
    expect(nameOf(table, 0) === 'Zed', `kept: ${nameOf(table, 0)}`);
  }],

  ['a pending Quit To Menu result is kept when the tab closes', async (context) => {
    const page = await open(context);
    await storeTable(page, lowTable());
    await typeName(page, ['Shift+P']);
    await playAndQuit(page);
    await page.close({ runBeforeUnload: true });
    const other = await open(context);
    const table = await storedTable(other);
    expect(table && nameOf(table, 0) === 'P' && pointsOf(table, 0) === 0, 'the result saved as the tab closed');
  }],

  ['two tabs keep both players\' results', async (context) => {
    const first = await open(context);
    await storeTable(first, lowTable());
    const second = await open(context);
    // A tab in the background gets no animation frames: each is brought forward to be played.
    for (const [page, name] of [[first, 'Shift+A'], [second, 'Shift+B']]) {
      await page.bringToFront();
      await typeName(page, [name]);
    }
    for (const page of [first, second]) {
      await page.bringToFront();
      await playAndQuit(page);
    }
    for (const page of [first, second]) {
      await page.bringToFront();
      await exitRun(page);
    }
    const table = await storedTable(second);
    const names = [0, 1, 2].map((slot) => nameOf(table, slot));
    expect(names.includes('A') && names.includes('B') && names[2] === 'low', `the table: ${names}`);
  }],

  // As closing the browser's window closes its tabs: each tab's result was left through Quit To
  // Menu, then all close in one go. Every result is in the table, round after round; the engines
  // that play slower here (Firefox and WebKit on Xvfb) play one round.
  ...[[2, 3], [3, 2]].map(([tabs, times]) => [`${tabs} tabs with a pending result each, closed at once, ${times} times (once on Firefox and WebKit): no result lost`, async (context) => {
    const first = await open(context);
    const rounds = first.engine === 'chromium' ? times : 1;
    await storeTable(first, lowTable());
    await first.close();
    const check = await context.newPage();
    await check.goto(`${server.url}no-such-file`);
    for (let round = 1; round <= rounds; ++round) {
      const pages = [];
      for (let tab = 0; tab < tabs; ++tab) pages.push(await open(context));
      // One after the other: a game left alone runs out in seconds on a busy machine. A tab in
      // the background gets no animation frames where the browser shows one tab at a time.
      for (const page of pages) {
        await page.bringToFront();
        await playAndQuit(page);
      }
      await Promise.all(pages.map((page) => page.close({ runBeforeUnload: true })));
      const table = await storedTable(check);
      const kept = count(table, '--Player--', 0);
      expect(kept === tabs * round && nameOf(table, kept) === 'low', `round ${round}: ${kept} of ${tabs * round} results kept`);
    }
  }]),

  ['two tabs saving at game over in the same moment keep both results', async (context) => {
    const first = await open(context);
    await storeTable(first, lowTable());
    const second = await open(context);
    // The lock between tabs held here until both saves wait for it: they then run one right
    // after the other, each reading the table the other wrote.
    await first.evaluate(() => new Promise((held) => navigator.locks.request('quorvin/highScores.dat', () => {
      held();
      return new Promise((release) => { window.letGo = release; });
    })));
    await Promise.all([first, second].map((page) => click(page, NewGame)));
    await waitForPage(first, async () => (await navigator.locks.query()).pending.length === 2, 'both saves waiting');
    await first.evaluate(() => window.letGo());
    await Promise.all([first, second].map((page) => waitFor(page, screens.gameOver, 'the game-over screen')));
    const table = await storedTable(first);
    expect(count(table, '--Player--', 0) === 2 && nameOf(table, 2) === 'low', `the table: ${[0, 1, 2].map((i) => nameOf(table, i))}`);
  }],

  ["a table kept by the earlier build (localStorage) is taken over", async (context) => {
    const page = await open(context);
    const old = Buffer.concat([record('Old', 42), lowTable().subarray(16)]);
    await page.evaluate(([key, text]) => localStorage.setItem(key, text), [OldTableKey, old.toString('base64')]);
    await page.reload();
    await waitFor(page, screens.menu, 'the main menu after the reload');
    await waitForPage(page, (key) => localStorage.getItem(key) === null, 'the old copy gone', OldTableKey);
    const table = await storedTable(page);
    expect(table && table.equals(old), 'the stored table is the old one');
    await playAndQuit(page);
    expect(count(await storedTable(page), '--Player--', 0) === 1, 'the game goes on with it');
  }],

  ['a loaded bad file is read as the desktop reads it', async (context) => {
    const page = await open(context);
    // One record with a length byte of 200 and a negative score, and four bytes of another.
    const bad = Buffer.concat([record('ABCDEFGHIJ', -7), Buffer.from([1, 2, 3, 4])]);
    bad[0] = 200;
    await storeTable(page, bad);
    await exitRun(page);
    const table = await storedTable(page);
    expect(table.length === 160, `the table has ${table.length} bytes`);
    expect(table[0] === 10 && nameOf(table, 0) === 'ABCDEFGHIJ' && pointsOf(table, 0) === -7,
      'the long name read as ten characters, the score as it was');
    expect(nameOf(table, 1) === '--Player--' && pointsOf(table, 9) === 0, 'the rest filled with defaults');
  }],

  // Storage refused outright (opening it throws), or full (every write throws): either way the
  // game plays, keeps its table for the page's life, and says so in one line, refused at once,
  // full at the first save.
  ...[['refused', /keeps nothing/, () => {
    Object.defineProperty(window, 'indexedDB', {
      get() { throw new DOMException('refused', 'SecurityError'); },
    });
  }], ['full', /storage for this page is full/, () => {
    IDBObjectStore.prototype.put = function () { throw new DOMException('full', 'QuotaExceededError'); };
  }]].map(([how, line, refuse]) => [`storage ${how}: the game plays and #status says so`, async (context) => {
    await context.addInitScript(refuse);
    const page = await open(context);
    await playAndQuit(page);
    await waitForPage(page, (line) => new RegExp(line).test(document.getElementById('status').textContent),
      'the line in #status', line.source);
    const status = await page.textContent('#status');
    expect(!status.includes('\n'), `#status: ${status}`);
    await playAndQuit(page);
    await exitRun(page);
    const table = await downloadTable(page);
    expect(table.length === 160 && count(table, '--Player--', 0) === 10, "the game's own copy of the table downloaded");
    // A loaded table is played for the page's life, and the line says so again.
    await page.click('#play-again');
    await waitFor(page, screens.menu, 'the main menu of a new run');
    await storeTable(page, lowTable());
    await waitForPage(page, (line) => new RegExp(line).test(document.getElementById('status').textContent),
      'the line in #status after the load', line.source);
    await exitRun(page);
    const loaded = await downloadTable(page);
    expect(loaded.equals(lowTable()), 'the loaded table played and downloaded');
  }, { needs: ['initScript'] }]),

  ['"Load table" takes a file of any size: its first ten records, as the desktop game reads it', async (context) => {
    const page = await open(context);
    const head = Buffer.concat(Array.from({ length: 10 }, (_, i) => record(`Big${i}`, 100 - i)));
    await storeTable(page, Buffer.concat([head, Buffer.alloc(20 * 1024 * 1024 - 160, 0x5a)]));
    const kept = await storedTable(page);
    expect(kept && kept.equals(head), `kept: ${kept && kept.length} bytes`);
    await exitRun(page);
    const table = await storedTable(page);
    expect(nameOf(table, 0) === 'Big0' && pointsOf(table, 9) === 91, 'the game read the ten records');
  }],

  ['while the files load, the line under the canvas shows the progress; gone with the menu', async (context) => {
    await context.addInitScript(() => {
      window.statusSeen = [];
      new MutationObserver(() => {
        const text = document.getElementById('status')?.textContent;
        if (text !== undefined && text !== window.statusSeen.at(-1)) window.statusSeen.push(text);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    const page = await open(context);
    const seen = await page.evaluate(() => window.statusSeen);
    expect(seen.some((t) => /^Loading the game: \d+ KB of \d+ KB$/.test(t)) && seen.includes('Starting the game…') &&
      seen.at(-1) === '' && await page.textContent('#status') === '', `#status went ${JSON.stringify(seen)}`);
  }, { needs: ['initScript'] }],

  // Where the page cannot run: one line in a player's words, the canvas dark, no game started.
  ...[['WebGL refused', /^This browser cannot draw the game: WebGL is turned off/, (context) => context.addInitScript(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) { return /webgl/.test(type) ? null : real.call(this, type, ...rest); };
  }), 'initScript'], ['WebAssembly missing', /^This browser cannot run the game: it has no WebAssembly/, (context) => context.addInitScript(() => {
    delete window.WebAssembly;
  }), 'initScript'], ['quorvin.wasm answering 404', /^A file of the game did not load \(quorvin\.wasm: 404\b/, (context) =>
    context.route('**/quorvin.wasm', (route) => route.fulfill({ status: 404, body: 'not here' })), 'route'
  ], ['quorvin.js answering 404', /^A file of the game did not load \(quorvin\.js: /, (context) =>
    context.route('**/quorvin.js', (route) => route.fulfill({ status: 404, body: 'not here' })), 'route'
  ], ['opened from a file', /^This page was opened from a file.*web server/, null]].map(([what, line, arrange, need]) =>
    [`the page cannot run (${what}): one line says why, the canvas stays dark`, async (context) => {
      if (arrange) await arrange(context);
      const page = await context.newPage();
      await page.goto(arrange ? server.url : `file://${pageFolder}/index.html`);
      await waitForPage(page, () => document.body.dataset.run === 'cannot', 'the page giving up');
      const status = await page.textContent('#status');
      expect(line.test(status), `#status: ${status}`);
      const shot = await shoot(page);
      let lit = 0;
      for (let y = 0; y < shot.height; ++y) for (let x = 0; x < shot.width; ++x) lit += shot.at(x, y).slice(0, 3).some((c) => c > 0);
      expect(lit === 0 && !(await page.evaluate(() => window.Module.running)), `${lit} pixels lit on the canvas`);
    }, { needs: need ? [need] : [] }]),

  // The page that stands on its own, installed as an app: in a profile on the disk, as a
  // player's browser keeps one.
  ['installable: Chromium finds no installability error, and the worker keeps this build', async (context) => {
    const page = await open(context);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => {}));
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    expect(installabilityErrors.length === 0, `errors: ${JSON.stringify(installabilityErrors)}`);
    const { errors } = await cdp.send('Page.getAppManifest');
    expect(errors.length === 0, `the manifest: ${JSON.stringify(errors)}`);
    const kept = await page.evaluate(async () => {
      const names = (await caches.keys()).filter((n) => n.startsWith('quorvin-'));
      return names.length === 1 ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname).sort() : names;
    });
    expect(JSON.stringify(kept) === JSON.stringify(['/index.html', '/manifest.webmanifest', '/quorvin.js', '/quorvin.wasm']),
      `the cache: ${JSON.stringify(kept)}`);
  }, { persistent: true, needs: ['cdp'] }],

  ['offline: with the server stopped, a reload starts the game and a game plays, and so does the installed app', async (context) => {
    const own = await serveCopy();
    try {
      const page = await open(context, own.url);
      await storeTable(page, lowTable());
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => {}));
      // Installed as the browser's install button does (the manifest's id is the start URL).
      const cdp = await context.newCDPSession(page);
      await cdp.send('PWA.install', { manifestId: own.url });
      await own.stop();
      await page.reload();
      await waitFor(page, screens.menu, 'the main menu without the network');
      await playAndQuit(page);
      const table = await storedTable(page);
      expect(count(table, '--Player--', 0) === 1, 'the game played offline kept its result');
      const [app] = await Promise.all([context.waitForEvent('page'), cdp.send('PWA.launch', { manifestId: own.url })]);
      await waitFor(app, screens.menu, 'the installed app\'s main menu without the network');
      await playAndQuit(app);
      expect(count(await storedTable(app), '--Player--', 0) === 2, 'the installed app played offline kept its result');
    } finally {
      await own.stop();
    }
  }, { persistent: true, needs: ['cdp'] }],

  // The next start comes after the last page of the old build has gone, or while it goes: then
  // the old build's worker is still serving as the new page is asked for.
  ...['after the old page closed', 'as the old page closes'].map((when) => [
    `a new build served is the one that runs after the next start (${when}), whole, shows its version and keeps the table`, async (context) => {
      const own = await serveCopy();
      try {
        let page = await open(context, own.url);
        await page.evaluate(() => navigator.serviceWorker.ready.then(() => {}));
        const version = readFileSync(`${root}/CMakeLists.txt`, 'utf8').match(/^project\(Quorvin VERSION ([0-9.]+) /m)[1];
        expect(await page.textContent('#version') === version, `the bar shows ${await page.textContent('#version')}, not ${version}`);
        // A table of the player's, kept before the new build comes.
        await keepTable(page, lowTable());
        const table = JSON.stringify(await storedTable(page));
        // The new build, of the next version: another page, and its worker made anew for it.
        const next = version.replace(/[0-9]+$/, (patch) => String(Number(patch) + 1));
        const index = `${own.folder}/index.html`;
        writeFileSync(index, readFileSync(index, 'utf8').replace('<title>Quorvin</title>', '<title>Quorvin, build 2</title>')
          .replace(`>${version}</small>`, `>${next}</small>`));
        execFileSync(`${root}/tools/web-worker`, [own.folder]);
        // The browser finds it as a page of the game is opened, and readies it meanwhile.
        await page.close();
        page = await open(context, own.url);
        expect(await page.title() === 'Quorvin', 'the new build ran at once, beside the old files');
        await waitForPage(page, async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return registration && registration.waiting !== null;
        }, 'the new build ready');
        if (when === 'after the old page closed') {
          await page.close();
          page = await open(context, own.url);
        } else {
          // Closed once the new page's request has left it, so that the old worker takes it.
          const old = page;
          page = await context.newPage();
          const asked = page.waitForEvent('request');
          const going = page.goto(own.url);
          await asked;
          await old.close();
          await going;
          await waitFor(page, screens.menu, 'the main menu');
        }
        expect(await page.title() === 'Quorvin, build 2', `after the next start: ${await page.title()}`);
        expect(await page.textContent('#version') === next, `the bar shows ${await page.textContent('#version')}, not ${next}`);
        expect(JSON.stringify(await storedTable(page)) === table, 'the table changed with the new build');
        const caches = await page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('quorvin-')));
        expect(caches.length === 1, `caches: ${caches}`);
        await playAndQuit(page);
      } finally {
        await own.stop();
      }
    }, { persistent: true }]),

  // Inside a game host's frame: where the browser keeps nothing for a frame of another site
  // (this Chromium blocks third-party storage by default), and where it keeps the frame's own
  // storage under the host's site (third-party cookies allowed: partitioned storage).
  ...[[800, 600, 'nothing kept'], [907, 510, 'partitioned storage']].map(([width, height, storage]) => [
    `in a host's frame at ${width}x${height} (${storage}): the canvas fits, a click gives it the keyboard, keys leave the host alone`,
    async (context) => {
      const host = await hostPage(context, width, height);
      try {
        let game = host.frame();
        const fit = await game.evaluate(() => {
          const r = document.getElementById('canvas').getBoundingClientRect(), e = document.scrollingElement;
          return { w: r.width, h: r.height, right: r.right, bottom: r.bottom, iw: innerWidth, ih: innerHeight, scroll: e.scrollHeight - e.clientHeight };
        });
        expect(Math.abs(fit.w * 3 - fit.h * 4) < 4 && fit.right <= fit.iw && fit.bottom <= fit.ih && fit.scroll <= 0,
          `the canvas in the frame: ${JSON.stringify(fit)}`);
        await click(game, [700, 300]);
        expect(await game.evaluate(() => document.hasFocus()), 'the frame has no keyboard after a click on the canvas');
        for (const key of ['Space', 'PageDown', 'ArrowDown', 'ArrowRight', 'End', 'Backspace']) await press(game, key);
        const [scrolled, url] = await host.page.evaluate(() => [scrollY, location.href]);
        expect(scrolled === 0 && !url.includes('127.0.0.1'), `the host's page scrolled by ${scrolled} to ${url}`);
        await storeTable(game, lowTable());
        game = host.frame();
        await typeName(game, ['Shift+F', 'r']);
        await playAndQuit(game);
        const table = await downloadTable(game);
        expect(nameOf(table, 0) === 'Fr' && nameOf(table, 1) === 'low', `the downloaded table: ${nameOf(table, 0)}`);
        const status = await game.textContent('#status');
        // Where the browser refuses the frame service workers, asking throws: none either.
        const workers = await game.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length, () => 0));
        expect(workers === 0, 'a service worker registered from the frame');
        await host.page.reload();
        game = host.frame();
        await waitFor(game, screens.menu, 'the main menu in the frame after the host reloaded');
        if (storage === 'nothing kept') {
          expect(/^The scores are not kept inside this site/.test(status), `#status: ${status}`);
          // The Storage Access API on the player's click: this browser says no, and the game
          // plays on and says so.
          await game.click('#keep-scores');
          await waitForPage(game, () => /would not let the game keep its scores/.test(document.getElementById('status').textContent),
            'the answer to Keep scores');
          await playAndQuit(game);
        } else {
          expect(status === '', `#status: ${status}`);
          const kept = await storedTable(game);
          expect(kept && nameOf(kept, 0) === 'Fr', 'the table kept across the host\'s reload');
        }
      } finally {
        await host.stop();
      }
    }, storage === 'nothing kept' ? { needs: ['frames'] } : { persistent: true, thirdPartyCookies: true, needs: ['frames'] }]),

  // The browser takes the game's picture away (its WebGL context, as a graphics driver's reset or
  // a phone's page in the background does) and gives it back: meanwhile words stand in its
  // place and a running game pauses; then the screen comes back whole, its outlines, its text
  // and the crate's texture, and the game goes on where it was, the table untouched.
  ...[['the main menu', async () => {}, (s) => screens.menu(s) && captioned(s, NewGame) && captioned(s, Exit), async (page) => {
    await click(page, HighScores);
    await waitFor(page, (s) => screens.highScores(s) && lit(s, box(290, 480, 600, 150)) > 200, 'the high scores\' rows');
    await click(page, MainMenu);
    await waitFor(page, screens.menu, 'the main menu again');
    await playAndQuit(page);
  }], ['a game running', (page) => whileRunning(page, () => newGame(page))], ['the pause menu', (page) => whileRunning(page, async () => {
    await newGame(page);
    await press(page, 'Escape');
    await waitInGame(page, screens.paused, 'the pause menu');
  })]].map(([where, arrange, back = (s) => screens.paused(s) && findCrate(s) !== null && captioned(s, Resume), goOn = (page) => leaveGame(page, async () => {
    await click(page, Resume);
    await waitInGame(page, screens.playing, 'the game running again');
    await press(page, 'Escape');
    await waitInGame(page, screens.paused, 'the pause menu again');
  })]) => [`the WebGL context lost on ${where} and given back: words meanwhile, then the screen whole, and the game goes on`, async (context) => {
    const page = await open(context);
    await storeTable(page, lowTable());
    // A game that ran out before the loss took (a busy machine) is played again from the menu.
    let before;
    await whileRunning(page, async () => {
      await arrange(page);
      before = await storedTable(page);
      await page.evaluate(() => {
        window.pictureTaker = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
        window.pictureTaker.loseContext();
      });
      await waitForPage(page, () => !document.getElementById('picture-gone').hidden, 'the words in place of the picture');
      const words = await page.textContent('#picture-gone');
      expect(await page.isVisible('#picture-gone') && /took the game's picture away[^]*comes back by itself/.test(words), `the words: ${words}`);
      await page.evaluate(() => window.pictureTaker.restoreContext());
      await waitInGame(page, back, `${where} back whole`);
    });
    expect(await page.isHidden('#picture-gone'), 'the words stay over the picture');
    expect((await storedTable(page)).equals(before), 'the table changed while the picture was away');
    await goOn(page);
    const table = await storedTable(page);
    expect(count(table, '--Player--', 0) === count(before, '--Player--', 0) + 1,
      `the table after the game: ${nameOf(table, 0)} ${pointsOf(table, 0)}`);
    const bad = page.lines.filter((l) => l.type === 'error' || l.type === 'pageerror' || /INVALID_|not belong/.test(l.text));
    expect(bad.length === 0, `the console: ${JSON.stringify(bad)}`);
  }]),

  // The browser asked, at the first result, to keep the scores, in the player's gesture and once;
  // where it may still clear them, one line under the canvas says so, once. persist() as the
  // browser answers it (stubbed), or no such API (WebKitGTK's MiniBrowser).
  ...[['persist() says no', 1, true], ['no navigator.storage', 0, true], ['persist() says yes', 1, false],
    ['persisted() already true', 0, false]].map(([browser, asks, line]) => [`scores that stay, ${browser}: asked ${asks ? 'once, in a gesture' : 'nothing'}, ${line ? 'the line beside the canvas once' : 'no line'}`, async (context) => {
    const page = await open(context);
    await storeTable(page, lowTable());
    await page.evaluate((browser) => {
      window.askedToKeep = [];
      // A browser that holds the gesture only while the player's input event runs (as
      // Firefox's question wants it): never in the game's frame that saves.
      Object.defineProperty(navigator, 'userActivation', { value: {
        get isActive() { return ['pointerdown', 'keydown', 'click'].includes(window.event?.isTrusted && window.event.type); },
      } });
      if (browser === 'no navigator.storage') {
        Object.defineProperty(navigator, 'storage', { value: undefined });
        return;
      }
      // (WebKitGTK's MiniBrowser has no navigator.storage of its own to stub.)
      if (!navigator.storage) Object.defineProperty(navigator, 'storage', { value: {} });
      navigator.storage.persisted = async () => { window.lookedUp = true; return browser === 'persisted() already true'; };
      navigator.storage.persist = async () => {
        window.askedToKeep.push(navigator.userActivation.isActive);
        return browser === 'persist() says yes';
      };
    }, browser);
    await playOut(page);
    // Shown, and apart from the canvas, on the screen, uncovered.
    const note = () => page.evaluate(() => {
      const n = document.getElementById('may-clear').getBoundingClientRect(), c = document.getElementById('canvas').getBoundingClientRect();
      return { shown: !document.getElementById('may-clear').hidden, asked: window.askedToKeep,
        apart: (n.top >= c.bottom || n.bottom <= c.top || n.left >= c.right || n.right <= c.left) && n.bottom <= innerHeight &&
          document.elementFromPoint((n.left + n.right) / 2, (n.top + n.bottom) / 2)?.id === 'may-clear' };
    });
    if (line) await waitForPage(page, () => !document.getElementById('may-clear').hidden, 'the line that the scores may be cleared');
    else await waitForPage(page, (asks) => window.lookedUp && window.askedToKeep.length === asks, 'the page asking', asks);
    await settle(page);
    let seen = await note();
    expect(seen.asked.length === asks && seen.asked.every((active) => active === true), `persist() asked: ${JSON.stringify(seen.asked)}`);
    expect(seen.shown === line, `the line shown: ${seen.shown}`);
    expect(!line || seen.apart, `the line over the canvas or off the screen: ${JSON.stringify(seen)}`);
    await playOut(page);
    if (line) await downloadTable(page);
    await playOut(page);
    seen = await note();
    expect(seen.asked.length === asks && !seen.shown, `after later results: asked ${seen.asked.length} times, the line shown ${seen.shown}`);
    expect(count(await storedTable(page), '--Player--', 0) === 3 && await page.textContent('#status') === '', 'the three results kept, #status empty');
  }]),

  // Every save waits for its transaction to be on the disk (durability strict), and gets
  // through when the store is troubled between two results: its connection closed or lost,
  // the store deleted by another tab or the site's data cleared (the game's copy is stored
  // again, old results with the new), the page in the background while it saves (stored when
  // it comes back, with another tab's result saved meanwhile).
  ...[['the connection closed under the store', (page) => page.evaluate(() => {
    window.trouble = function (real, args) { window.trouble = null; this.close(); return real.apply(this, args); };
  })], ["transaction() answering WebKit's lost server", (page) => page.evaluate(() => {
    window.trouble = () => { window.trouble = null; throw new DOMException('Connection to Indexed Database server lost', 'UnknownError'); };
  })], ['the store deleted from another tab', async (page) => {
    const answer = await page.evaluate(() => new Promise((done) => {
      const request = indexedDB.deleteDatabase('quorvin');
      request.onsuccess = () => done('deleted');
      request.onblocked = () => done('blocked by the game\'s connection');
    }));
    expect(answer === 'deleted' && await storedTable(page) === null, `the store: ${answer}`);
  }], ["the site's data cleared", async (page, context) => {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', { origin: new URL(server.url).origin, storageTypes: 'indexeddb' });
    // The browser may answer before it has done: a read meanwhile is cut off, or finds the store.
    const end = Date.now() + Deadline;
    for (let table; (table = await storedTable(page).catch((error) => error)) !== null;) {
      if (Date.now() > end) throw new Error(`the store still there: ${table instanceof Error ? table.message : 'the table'}`);
      await page.waitForTimeout(50);
    }
  }, { needs: ['cdp'] }], ['the page in the background while it saves', async (page, context) => {
    // Hidden as a phone's browser hides it: every write cut off until the page is back.
    await page.evaluate(() => {
      let hidden = true;
      Object.defineProperty(document, 'hidden', { get: () => hidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible'), configurable: true });
      window.show = () => { hidden = false; document.dispatchEvent(new Event('visibilitychange')); };
      window.trouble = function (real, args) {
        const tx = real.apply(this, args);
        if (hidden) queueMicrotask(() => tx.abort());
        return tx;
      };
      document.dispatchEvent(new Event('visibilitychange'));
    });
    return async () => {
      expect(count(await storedTable(page), '--Player--', 0) === 1, 'stored while in the background');
      const other = await context.newPage();
      await other.goto(`${server.url}no-such-file`);
      await keepTable(other, Buffer.concat([record('Other', 5), (await storedTable(other)).subarray(0, 144)]));
      await page.evaluate(() => window.show());
    };
  }]].map(([trouble, arrange, options]) => [`every save durable, and kept through trouble: ${trouble}`, async (context) => {
    const page = await open(context);
    await storeTable(page, lowTable());
    await page.evaluate(() => {
      const real = IDBDatabase.prototype.transaction;
      window.durability = [];
      IDBDatabase.prototype.transaction = function (names, mode, options) {
        if (mode === 'readwrite') window.durability.push(options?.durability);
        return mode === 'readwrite' && window.trouble ? window.trouble.call(this, real, [...arguments]) : real.apply(this, arguments);
      };
    });
    await playOut(page);
    expect(count(await storedTable(page), '--Player--', 0) === 1, 'the first result stored');
    const back = await arrange(page, context);
    await playOut(page);
    if (back) await back();
    const others = back ? ['Other'] : [];
    const end = Date.now() + Deadline;
    for (let table; !(table = await storedTable(page)) || count(table, '--Player--', 0) !== 2 ||
      others.some((name, slot) => nameOf(table, slot) !== name) || nameOf(table, 2 + others.length) !== 'low';) {
      if (Date.now() > end) throw new Error(`the stored table: ${table && [0, 1, 2, 3].map((slot) => nameOf(table, slot))}`);
    }
    const durability = await page.evaluate(() => window.durability);
    expect(durability.length >= 2 && durability.every((d) => d === 'strict'), `writes' durability: ${durability}`);
    expect(await page.textContent('#status') === '', `#status: ${await page.textContent('#status')}`);
  }, options]),

  // An iPhone's Safari in what Chromium can be made to show. Its keyboard opens only for a field
  // focused in the tap's own handler (the focus calls are watched), also for a tap quicker than
  // the game's frame; quick taps at that place that start a game or leave the pause menu let the
  // field go; the field is no empty box nor zooming text; the canvas's top and its name's line
  // (160 of 600 lines) stay in the shrunken, scrolled visual viewport.
  ['soft keyboard as on an iPhone: focused in the tap, a field WebKit takes, the canvas in the visual viewport', async (context) => {
    await context.addInitScript(() => {
      window.focusedIn = [];
      const real = HTMLElement.prototype.focus;
      HTMLElement.prototype.focus = function (...rest) {
        if (this.id === 'name') window.focusedIn.push(window.event ? window.event.type : 'no event');
        return real.apply(this, rest);
      };
    });
    const page = await open(context, server.url, true);
    const field = await page.evaluate(() => {
      const f = document.getElementById('name'), s = getComputedStyle(f), r = f.getBoundingClientRect();
      return [r.width >= 1 && r.height >= 1 && parseFloat(s.fontSize) >= 16, s.userSelect, s.webkitUserSelect];
    });
    expect(field[0] && !field.includes('none'), `the field: ${field}`);
    // The game's crates run out in a second: its start is seen by the page's Pause, not by pictures.
    const shown = (screen, what) => () => waitFor(page, screen, what);
    for (const [how, start, shows, name] of [['a quick tap', () => quickTap(page, NameField), shown(screens.options, 'the name typed'), true],
      ['a quick tap on New Game', () => quickTap(page, NewGame), () => waitForPage(page, () => !document.getElementById('pause').hidden, 'a game')],
      ['a quick tap on Quit To Menu', () => page.locator('#pause').tap().then(() => waitFor(page, screens.paused, 'the pause menu'))
        .then(() => quickTap(page, QuitToMenu)), shown(screens.menu, 'the main menu')]]) {
      if (name) await tap(page, Options).then(() => waitFor(page, screens.options, 'the options screen'));
      await page.evaluate(() => { window.focusedIn = []; });
      await start();
      const [typing, calls] = await page.evaluate(() => [document.activeElement.id === 'name', window.focusedIn]);
      expect(typing === !!name && (!name || calls.includes('touchend')), `${how}: typing ${typing}, focus() in ${calls}`);
      await shows();
      if (!name) continue;
      // The keyboard up: the visual viewport shrunk, scrolled, and left too low for the whole canvas.
      for (const [height, top] of [[300, 0], [260, 200], [60, 0]]) {
        const c = await page.evaluate(([height, top]) => {
          Object.defineProperty(visualViewport, 'height', { value: height, configurable: true });
          Object.defineProperty(visualViewport, 'offsetTop', { value: top, configurable: true });
          visualViewport.dispatchEvent(new Event(top ? 'scroll' : 'resize'));
          return document.getElementById('canvas').getBoundingClientRect().toJSON();
        }, [height, top]);
        expect(c.top >= top - 0.5 && c.top + c.height * 160 / 600 <= top + height + 0.5 && c.height >= 0.95 * Math.min(309, height * 600 / 160),
          `${how}, ${height} high ${top} down: ${JSON.stringify(c)}`);
      }
      await page.keyboard.press('Enter');
      await page.evaluate(() => { delete visualViewport.height; delete visualViewport.offsetTop; });
      // The game takes Enter at its next frame and lets the field go; the page is laid out whole
      // again only then, and a tap before it would land where Back was in the keyboard's layout.
      await waitForPage(page, () => document.activeElement.id !== 'name' &&
        !document.documentElement.classList.contains('typing'), 'the keyboard let go after Enter');
      await tap(page, OptionsBack);
      await waitFor(page, screens.menu, 'the main menu after the name');
      const c = await boxOf(page, '#canvas');
      expect(c.top === 0 && c.width === 412, `the canvas after the name: ${JSON.stringify(c)}`);
    }
  }, { ...devices['Pixel 7'], needs: ['initScript', 'touch'] }],

  // A notch and the home bar (their safe-area insets as Chromium emulates them), on its side and upright.
  ...[['Pixel 7 landscape', { left: 47, right: 47, bottom: 21 }], ['Pixel 7', { top: 47, bottom: 34 }]].map(([device, insets]) => [
    `${device} with a notch ${JSON.stringify(insets)}: viewport-fit=cover, the canvas and the buttons clear of it`, async (context) => {
      const page = await open(context, server.url, true);
      await (await context.newCDPSession(page)).send('Emulation.setSafeAreaInsetsOverride', { insets });
      const { left = 0, right = 0, top = 0, bottom = 0 } = insets;
      const fit = await page.evaluate(() => [document.querySelector('meta[name=viewport]').content, innerWidth, innerHeight,
        ...[...document.querySelectorAll('#canvas, #bar button:not([hidden]), #load-table-label')].map((b) => b.getBoundingClientRect().toJSON())]);
      const [meta, w, h, c, ...buttons] = fit;
      expect(/viewport-fit=cover/.test(meta) && Math.abs(c.width * 3 - c.height * 4) < 4 && [c, ...buttons].every((r) =>
        r.left >= left && r.top >= top && r.right <= w - right + 0.5 && r.bottom <= h - bottom + 0.5), `the page: ${JSON.stringify(fit)}`);
    }, { ...devices[device], needs: ['cdp', 'touch'] }]),

  // Full screen as browsers have it: none (an iPhone's Safari), its webkit- names only (an older
  // iPad's), no orientation lock (Safari, Firefox). Never an error.
  ...[['no element full screen', null, () => { delete Element.prototype.requestFullscreen; delete Element.prototype.webkitRequestFullscreen; }],
    ['its webkit- names only', 'webkitFullscreenElement', () => {
      delete Element.prototype.requestFullscreen; delete Document.prototype.exitFullscreen; delete Document.prototype.fullscreenElement;
    }], ['no orientation lock', 'fullscreenElement', () => { delete ScreenOrientation.prototype.lock; }]].map(([what, element, take]) => [`Full screen on a touch screen with ${what}: shown where it works, no error`, async (context) => {
    await context.addInitScript(take);
    const page = await open(context, server.url, true);
    if (!element) return expect(await page.isHidden('#fullscreen'), 'Full screen shown where the browser has none');
    for (const into of [true, false]) {
      await page.click('#fullscreen');
      await waitForPage(page, ([e, into]) => (document[e] === document.querySelector('main')) === into, `full screen ${into}`, [element, into]);
    }
    const lines = page.lines.filter((l) => l.text !== 'Service Worker registration blocked by Playwright');
    expect(lines.length === 2 && lines.every((l) => l.type === 'log'), `the console: ${JSON.stringify(lines)}`);
  }, { ...devices['Pixel 7'], needs: ['initScript', 'touch'] }]),

  // A home-screen app brought back, not started, asks its worker for a new build as it shows.
  ['the page shown again asks for a new build: update() on visibilitychange to visible', async (context) => {
    await context.addInitScript(() => {
      window.updates = 0;
      const real = ServiceWorkerRegistration.prototype.update;
      ServiceWorkerRegistration.prototype.update = function () { ++window.updates; return real.call(this); };
    });
    const page = await open(context);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => {}));
    const asked = await page.evaluate(() => ['hidden', 'visible'].map((state) => {
      Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      return window.updates;
    }));
    expect(asked.join() === '0,1', `update() asked for, hidden then visible: ${asked}`);
  }, { persistent: true, needs: ['initScript'] }],

  // What a first visit must download before the game runs: never more than the build of
  // 2026-12-13 before the page learnt to install and load (660637 bytes; tools/bench --web).
  ['the page, quorvin.js and quorvin.wasm together: at most 660637 bytes', async () => {
    const sizes = ['index.html', 'quorvin.js', 'quorvin.wasm'].map((name) => statSync(`${pageFolder}/${name}`).size);
    const total = sizes.reduce((a, b) => a + b, 0);
    console.log(`  the page's three files: ${sizes.join(' + ')} = ${total} bytes`);
    expect(total <= 660637, `${total} bytes`);
  }, { once: true }],

  ['Exit ends the run in order and Play again starts a new one', async (context) => {
    const page = await open(context);
    expect(await page.isHidden('#play-again'), 'Play again shown during the run');
    await exitRun(page);
    expect(await page.isVisible('#play-again'), 'no Play again');
    const table = await storedTable(page);
    expect(table && table.length === 160, 'the table saved at the end');
    const errors = page.lines.filter((l) => l.type === 'error' || l.type === 'pageerror');
    expect(errors.length === 0, `errors: ${JSON.stringify(errors)}`);
    await page.click('#play-again');
    await waitFor(page, screens.menu, 'the main menu of the new run');
    expect(await page.isHidden('#play-again'), 'Play again stays');
  }],

  ['a failed save ends the run with its report on console.error and in #status', async (context) => {
    const page = await open(context);
    // The table as a file the game may not write, as a read-only file on the desktop.
    await page.evaluate(() => Module.FS.chmod('/highScores.dat', 0o444));
    await click(page, Exit);
    await waitForPage(page, () => document.body.dataset.run === 'failed', 'the failed end of the run');
    const status = await page.textContent('#status');
    expect(/^Exception EInOutError in module quorvin\.wasm at [0-9A-F]{8}\. File access denied\.$/.test(status),
      `#status: ${status}`);
    const errors = page.lines.filter((l) => l.type === 'error').map((l) => l.text);
    expect(errors.length === 2 && errors[1] === 'File access denied.', `console.error: ${JSON.stringify(errors)}`);
    expect(await page.isVisible('#play-again'), 'no Play again');
  }, { needs: ['console'] }],

  ['a smaller window: the canvas keeps 4:3 at its shown size and the mouse maps onto it', async (context) => {
    const page = await open(context);
    await page.setViewportSize({ width: 500, height: 700 });
    await waitForPage(page, () => document.getElementById('canvas').width === 500, 'a drawing buffer of the shown size');
    const [w, h, cssW, cssH] = await page.evaluate(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return [c.width, c.height, r.width, r.height];
    });
    expect(cssW === 500 && Math.abs(cssH - 375) < 1 && w === 500 && h === 375, `canvas ${w}x${h} shown at ${cssW}x${cssH}`);
    // New Game where the stretched screen shows it.
    await click(page, NewGame);
    await page.setViewportSize({ width: 1000, height: 700 });
    await waitFor(page, screens.playing, 'a game started by a click on the smaller canvas, at full size again');
  }],

  ['#fullscreen stretches the canvas over the screen, and the mouse maps onto it', async (context) => {
    const page = await open(context);
    await page.click('#fullscreen');
    await waitForPage(page, () => document.fullscreenElement === document.getElementById('canvas') &&
      document.getElementById('canvas').width === innerWidth && document.getElementById('canvas').height === innerHeight,
      'the canvas in full screen at the screen\'s size');
    await click(page, NewGame);
    const screen = await page.evaluate(() => innerWidth);
    await waitFor(page, (s) => {
      let crate = 0;
      for (let y = 0; y < s.height; ++y) for (let x = 0; x < s.width; ++x) crate += isCrate(s.at(x, y));
      return s.width === screen && crate > 500;
    }, 'a game started by a click on the stretched canvas');
  }],

  ['at a device pixel ratio of 2 the drawing buffer has the device pixels', async (context) => {
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForPage(page, () => Module.running && document.getElementById('canvas').width === 1600 &&
      document.getElementById('canvas').height === 1200, 'a drawing buffer of 1600x1200');
  }, { deviceScaleFactor: 2 }],

  ['a tap on New Game is a click', async (context) => {
    const page = await open(context, server.url, true);
    const [x, y] = await toPage(page, ...centre(NewGame));
    await page.touchscreen.tap(x, y);
    await waitFor(page, screens.playing, 'a game started by a tap');
  }, { hasTouch: true }],

  // A phone as Chromium emulates it: touch alone, the soft keyboard's text by insertText.
  ['on a phone by taps alone: the page made for fingers, a name from the soft keyboard, Pause, the result kept', async (context) => {
    const page = await open(context, server.url, true);
    const style = await page.evaluate(() => {
      const s = (e) => getComputedStyle(document.querySelector(e));
      const menu = new Event('contextmenu', { cancelable: true, bubbles: true });
      document.getElementById('bar').dispatchEvent(menu);
      return { touch: document.documentElement.classList.contains('touch'), select: s('#canvas').userSelect + s('#bar').userSelect,
        zoom: s('#bar').touchAction, menu: menu.defaultPrevented, pause: document.getElementById('pause').hidden };
    });
    expect(style.touch && style.select === 'nonenone' && style.zoom === 'manipulation' && style.menu && style.pause,
      `the page for fingers: ${JSON.stringify(style)}`);
    for (const id of ['#fullscreen', '#download-table', '#load-table-label']) {
      const b = await boxOf(page, id);
      expect(b.width >= 44 && b.height >= 44, `${id} is ${b.width}x${b.height}`);
    }
    await storeTable(page, lowTable());
    // A second finger on New Game, the first on an empty place: no game, no mouse over it.
    const [ex, ey] = await toPage(page, 700, 300), [nx, ny] = await toPage(page, ...centre(NewGame));
    await fingers(page, [[0, ex, ey]], [[0, ex, ey], [1, nx, ny]], [[0, ex, ey]], []);
    await settle(page);
    const shot = await shoot(page);
    expect(screens.menu(shot) && !outlined(shot, NewGame, green), 'the second finger clicked or moved the mouse');
    // The name button pressed, the finger slid off the canvas and lifted below it.
    await tap(page, Options);
    await waitFor(page, screens.options, 'the options screen');
    const [fx, fy] = await toPage(page, ...centre(NameField)), below = (await boxOf(page, '#canvas')).bottom + 20;
    await fingers(page, [[0, fx, fy]], [[0, fx, below]], []);
    await waitForPage(page, () => document.activeElement.id === 'name', 'the name field with the keyboard');
    const field = await page.evaluate(() => ['autocapitalize', 'autocorrect', 'spellcheck', 'enterkeyhint']
      .map((a) => document.getElementById('name').getAttribute(a)).join());
    expect(field === 'off,off,false,done', `the field: ${field}`);
    await page.keyboard.insertText('Ab');
    await page.keyboard.insertText('\u{1F600}');
    // An input method's key (229) and its text; a key of a hardware keyboard.
    await page.evaluate(() => document.getElementById('name').dispatchEvent(
      new KeyboardEvent('keydown', { key: 'c', code: 'KeyC', keyCode: 229, bubbles: true })));
    await page.keyboard.insertText('c');
    await page.keyboard.press('d');
    // The field loses the focus: the line says how to go on, and a tap on the canvas does.
    await page.evaluate(() => document.getElementById('name').blur());
    expect(/^Tap the game/.test(await page.textContent('#status')), 'no word on the lost keyboard');
    await tap(page, [400, 300]);
    await waitForPage(page, () => document.activeElement.id === 'name' && document.getElementById('status').textContent === '',
      'the keyboard back after a tap');
    // A word replaced by the keyboard's correction, then a paste longer than the name.
    await page.evaluate(() => document.getElementById('name').setSelectionRange(0, 4));
    await page.keyboard.insertText('Abd');
    await page.keyboard.insertText(' 7!xyzpqrstu');
    await page.keyboard.press('Enter');
    await waitFor(page, screens.options, 'the options screen after Enter');
    expect(await page.evaluate(() => document.activeElement.id !== 'name'), 'the keyboard stays open after the name');
    await tap(page, OptionsBack);
    await waitFor(page, screens.menu, 'the main menu');
    await tap(page, NewGame);
    await waitFor(page, (s) => screens.playing(s) || screens.paused(s), 'a game');
    const pause = await boxOf(page, '#pause');
    expect(pause.width >= 44 && pause.height >= 44, `Pause is ${pause.width}x${pause.height}`);
    await page.locator('#pause').tap();
    await waitFor(page, screens.paused, 'the pause menu from the Pause button');
    expect(await page.isHidden('#pause'), 'Pause shown in the pause menu');
    await tap(page, Resume);
    await waitFor(page, screens.playing, 'the game again');
    // Turned on its side while the game runs: paused. (A height whose canvas has whole device
    // pixels: its lines are read back unblurred.)
    await page.setViewportSize({ width: 839, height: 408 });
    await waitFor(page, screens.paused, 'the game paused by the turn');
    await tap(page, QuitToMenu);
    await waitFor(page, screens.menu, 'the main menu after Quit To Menu');
    const table = await storedTable(page);
    expect(nameOf(table, 0) === 'Abd 71xyzp' && pointsOf(table, 0) === 0, `the table's first: ${nameOf(table, 0)}`);
  }, devices['Pixel 7']],

  // The whole canvas and the buttons on the screen, 4:3, near the largest 4:3 that fits.
  ...['Pixel 7', 'Pixel 7 landscape', 'Galaxy S9+ landscape', 'Galaxy Tab S4'].map((device) => [
    `${device} (${devices[device].viewport.width}x${devices[device].viewport.height}): canvas and buttons on the screen, 4:3, nothing sideways, Pause at hand`,
    async (context) => {
      // The page's own signs, not the canvas's pixels, which a screen's odd scale blurs.
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForPage(page, () => Module.firstFrameAt !== undefined, 'the first frame');
      await tap(page, NewGame);
      await waitForPage(page, () => !document.getElementById('pause').hidden, 'Pause with the game running');
      const pause = await boxOf(page, '#pause');
      await page.locator('#pause').tap();
      await waitForPage(page, () => document.getElementById('pause').hidden, 'Pause gone with the game paused');
      const fit = await page.evaluate(() => {
        const e = document.scrollingElement, boxes = [...document.querySelectorAll('#canvas, #bar button:not([hidden]), #load-table-label')]
          .map((b) => b.getBoundingClientRect());
        return { c: boxes[0].toJSON(), inside: boxes.every((r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5),
          w: innerWidth, h: innerHeight, sideways: e.scrollWidth - e.clientWidth };
      });
      const largest = Math.min(fit.w, fit.h * 4 / 3) ** 2 * 3 / 4;
      expect(fit.inside && fit.sideways <= 0 && Math.abs(fit.c.width * 3 - fit.c.height * 4) < 4 &&
        fit.c.width * fit.c.height >= 0.85 * largest, `the page: ${JSON.stringify(fit)}`);
      expect(pause.width >= 44 && pause.height >= 44 && pause.bottom <= fit.h, `Pause: ${JSON.stringify(pause)}`);
    }, devices[device]]),

  // Lighthouse's own scores for the page served plainly (uncompressed), as a phone (its
  // default) and as a desktop: accessibility, best practices and SEO at least 90 in the median
  // of three runs. Performance is timed, so a busy machine scores lower: it is shown here, and
  // its goal of 90 is measured by tools/bench --web.
  ['Lighthouse: accessibility, best practices and SEO at least 90, phone and desktop', async () => {
    const scores = await lighthouseScores(server.url, 3);
    const low = [];
    for (const form of ['phone', 'desktop']) {
      console.log(`  Lighthouse, ${form}: ${Object.entries(scores[form]).map(([k, v]) => `${k} ${v}`).join(', ')}`);
      low.push(...Categories.filter((c) => c !== 'performance' && scores[form][c] < 90).map((c) => `${form} ${c} ${scores[form][c]}`));
    }
    expect(low.length === 0, `below 90: ${low.join(', ')}`);
  }, { needs: ['lighthouse'] }],
];

// ---- Running them -------------------------------------------------------------------------------

function serve(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(`${root}/tools/serve-web`, [folder], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.on('error', reject);
    const ended = new Promise((done) => child.once('exit', done));
    child.stdout.once('data', (d) => resolve({
      child, url: String(d).trim(),
      stop: () => { child.kill(); return ended; },
    }));
  });
}

// The page in a folder of its own, served apart: a case may stop its server or put a new build
// in place.
async function serveCopy() {
  const folder = mkdtempSync(`${tmpdir()}/quorvin-page-`);
  cpSync(pageFolder, folder, { recursive: true });
  const own = await serve(folder);
  return { ...own, folder, stop: async () => { await own.stop(); rmSync(folder, { recursive: true, force: true }); } };
}

const server = await serve(pageFolder);
const only = process.env.QUORVIN_WEB_ONLY;
const chosen = (process.env.QUORVIN_WEB_ENGINES ?? 'chromium firefox webkit').split(/\s+/).filter(Boolean);
// What a case asks of the driver, beyond a page to play: from its own list and its options.
function needsOf({ needs = [], persistent, hasTouch, isMobile, deviceScaleFactor }) {
  const all = [...needs];
  if (persistent) all.push('profile');
  if (hasTouch || isMobile || deviceScaleFactor) all.push('devices');
  return all;
}
const counts = [];
for (const name of chosen) {
  const engine = engines[name];
  if (!engine) throw new Error(`no engine ${name}: ${Object.keys(engines).join(', ')}`);
  const running = await engine.start(process.env.DISPLAY);
  const count = { name, passed: 0, failed: 0, skipped: 0 };
  counts.push(count);
  for (const [title, body, options = {}] of cases) {
    if (only && !title.includes(only)) continue;
    // A case that plays no page runs once, on the first engine.
    if (options.once && name !== chosen[0]) continue;
    const lacking = needsOf(options).filter((need) => engine.lacks[need]);
    if (lacking.length) {
      ++count.skipped;
      console.log(`skip ${name}: ${title}: needs ${lacking.map((n) => engine.lacks[n]).join(', ')}, which this driver lacks`);
      continue;
    }
    // A browser profile of its own on the disk where a case asks (the installed app, the service
    // worker); elsewhere no service worker, so that each case loads the page from the server.
    const { persistent, thirdPartyCookies, needs, once, ...rest } = options;
    const profile = persistent ? mkdtempSync(`${tmpdir()}/quorvin-profile-`) : null;
    if (thirdPartyCookies) {
      mkdirSync(`${profile}/Default`);
      writeFileSync(`${profile}/Default/Preferences`,
        JSON.stringify({ profile: { cookie_controls_mode: 0, block_third_party_cookies: false } }));
    }
    const settings = { viewport: { width: 1000, height: 700 }, acceptDownloads: true, ...rest };
    const started = Date.now();
    lastShot = null;
    let context = null;
    try {
      context = await running.newContext({ persistent, profile, ...settings });
      // A driver that stops answering fails its case, not the run.
      let timer;
      await Promise.race([body(context, running), new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`no end after ${CaseLimit / 1000} s`)), CaseLimit);
      })]).finally(() => clearTimeout(timer));
      ++count.passed;
      console.log(`ok   ${name}: ${title} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      ++count.failed;
      let picture = '';
      if (lastShot) {
        picture = `${tmpdir()}/quorvin-web-${name}-${counts.length}-${count.failed}.png`;
        writeFileSync(picture, lastShot);
        picture = ` (the canvas last seen: ${picture})`;
      }
      console.log(`FAIL ${name}: ${title}: ${error.message}${picture}`);
    }
    await context?.close().catch(() => {});
    if (profile) rmSync(profile, { recursive: true, force: true });
  }
  await running.close();
}
server.child.kill();
const total = (key) => counts.reduce((sum, c) => sum + c[key], 0);
console.log(`web: ${counts.map((c) => `${c.name} ${c.passed}/${c.failed}`).join(', ')} (passed/failed; ${total('skipped')} skipped)`);
console.log(`web: ${total('passed')} passed, ${total('failed')} failed, ${total('skipped')} skipped`);
process.exit(total('failed') === 0 ? 0 : 1);
