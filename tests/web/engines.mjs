// The three browser engines behind one small face: the rows of run.mjs and bench/web.mjs drive a
// page through the part of Playwright's Page API they use, whichever engine shows it.
//   chromium  Debian's Chromium, headless, through playwright-core (the face is Playwright's own)
//   firefox   Debian's firefox-esr on an X display, through puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser on an X display, through WebKitWebDriver (classic WebDriver)
// Each engine names what its driver cannot do (`lacks`): a row that needs it is skipped.
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createServer } from 'node:net';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Returns once the page has run n animation frames after this call, on any engine.
export async function frames(page, n) {
  await page.evaluate((n) => new Promise((done) => {
    let k = 0;
    const next = () => (++k === n ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), n);
}

// What a driver's own page lacks, said once for every engine but Chromium.
const NotChromium = {
  cdp: "Chromium's DevTools protocol",
  route: 'answering requests in place of the server',
  devices: "Chromium's emulation of phones and device pixel ratios",
  touch: 'touch input',
  frames: "a game driven inside a host page's frame",
  lighthouse: 'Lighthouse (it runs on Chromium)',
  profile: 'a browser profile of its own on the disk for one case',
};

// ---- A download as the page makes it: the bytes of the link it clicks --------------------------

// Where the driver cannot catch the browser's download, the page's own link is caught instead:
// its name and the blob's bytes, the navigation kept from happening.
function catchDownload() {
  return new Promise((resolve) => {
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.download) return click.call(this);
      HTMLAnchorElement.prototype.click = click;
      const name = this.download;
      fetch(this.href).then((r) => r.arrayBuffer()).then((b) => resolve({ name, bytes: Array.from(new Uint8Array(b)) }));
    };
  });
}

// A file the page is given as a player picks one: on the disk until the context closes, since
// the browser may read it only when the page asks for its bytes.
function upload(context, { name, buffer }) {
  context.uploads ??= mkdtempSync(`${tmpdir()}/quorvin-upload-`);
  const folder = mkdtempSync(`${context.uploads}/`);
  writeFileSync(`${folder}/${name}`, buffer);
  return `${folder}/${name}`;
}
const dropUploads = (context) => context.uploads && rmSync(context.uploads, { recursive: true, force: true });

// ---- Chromium: Playwright as it is ----------------------------------------------------------------

const chromiumEngine = {
  name: 'chromium',
  lacks: {},
  async start() {
    const launch = {
      executablePath: process.env.QUORVIN_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'],
    };
    const browser = await chromium.launch(launch);
    return {
      launch,
      // options: Playwright's context options, with persistent (a profile on the disk) and
      // profile (a folder made for it).
      async newContext({ persistent, profile, ...settings }) {
        const context = persistent ? await chromium.launchPersistentContext(profile, { ...launch, ...settings })
          : await browser.newContext({ serviceWorkers: 'block', ...settings });
        const newPage = context.newPage.bind(context);
        context.newPage = async () => {
          const page = Object.assign(await newPage(), { engine: 'chromium', lines: [] });
          page.on('console', (m) => page.lines.push({ type: m.type(), text: m.text() }));
          page.on('pageerror', (e) => page.lines.push({ type: 'pageerror', text: e.message }));
          return page;
        };
        return context;
      },
      close: () => browser.close(),
    };
  },
};

// ---- Firefox over WebDriver BiDi ------------------------------------------------------------------

const FirefoxKeys = { Space: ' ' };

function firefoxPage(page, context) {
  const lines = [];
  page.on('console', (m) => lines.push({ type: m.type() === 'warn' ? 'warning' : m.type(), text: m.text() }));
  page.on('pageerror', (e) => lines.push({ type: 'pageerror', text: e.message }));
  const face = {
    engine: 'firefox', lines, scaled: false,
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    close: () => page.close(),
    title: () => page.title(),
    bringToFront: () => page.bringToFront(),
    click: (sel) => page.click(sel),
    // By the selector, found anew in the page as it is now (a handle dies with its document).
    textContent: (sel) => page.evaluate((sel) => document.querySelector(sel).textContent, sel),
    isHidden: async (sel) => !(await face.isVisible(sel)),
    isVisible: (sel) => page.evaluate((sel) => document.querySelector(sel).checkVisibility(), sel),
    setViewportSize: ({ width, height }) => page.setViewport({ width, height }),
    mouse: page.mouse,
    keyboard: {
      press: (key) => page.keyboard.press(FirefoxKeys[key] ?? key),
      down: (key) => page.keyboard.down(key),
      up: (key) => page.keyboard.up(key),
      insertText: (text) => page.keyboard.sendCharacter(text),
    },
    // Found anew at each use, and again where the page went on to another document between
    // finding the element and using it (Play again reloads): a handle dies with its document.
    locator: (sel) => {
      const use = async (act) => {
        for (let tries = 1; ; ++tries) {
          try {
            return await act(await page.waitForSelector(sel));
          } catch (error) {
            if (tries >= 5 || !/no such (handle|node)|detached|destroyed/i.test(error.message)) throw error;
          }
        }
      };
      return {
        screenshot: async () => Buffer.from(await use((element) => element.screenshot())),
        boundingBox: () => use((element) => element.boundingBox()),
      };
    },
    async setInputFiles(sel, file) {
      await (await page.$(sel)).uploadFile(upload(context, file));
    },
    download: async (sel) => {
      const caught = page.evaluate(catchDownload);
      await page.click(sel);
      return caught;
    },
    waitForTimeout: sleep,
  };
  for (const script of context.scripts) page.evaluateOnNewDocument(script);
  return face;
}

const firefoxEngine = {
  name: 'firefox',
  lacks: { ...NotChromium },
  async start() {
    const browser = await puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', headless: false,
      executablePath: process.env.QUORVIN_FIREFOX ?? '/usr/bin/firefox-esr',
      defaultViewport: null,
      // No first-run pages, no updates or telemetry over a network that is not there; the
      // persistent-storage question answered as a player would who lets the game keep it.
      extraPrefsFirefox: { 'dom.storageManager.prompt.testing': true, 'dom.storageManager.prompt.testing.allow': true },
    });
    return {
      async newContext({ viewport = { width: 1000, height: 700 } }) {
        const own = await browser.createBrowserContext();
        const context = {
          scripts: [],
          // Each page a window of its own, as each tab of another browser: Firefox gives
          // animation frames only to the tab a window shows.
          async newPage() {
            const page = await own.newPage({ type: 'window' });
            await page.setViewport(viewport);
            return firefoxPage(page, context);
          },
          addInitScript: async (fn) => { context.scripts.push(fn); },
          close: async () => { await own.close(); dropUploads(context); },
        };
        return context;
      },
      close: () => browser.close(),
    };
  },
};

// ---- WebKitGTK over classic WebDriver -------------------------------------------------------------

// WebDriver's key values for the names Playwright gives keys.
const WebDriverKeys = {
  Escape: '\uE00C', Enter: '\uE007', Backspace: '\uE003', Delete: '\uE017', Shift: '\uE008', Tab: '\uE004',
  Space: ' ', Numpad1: '\uE01B', Slash: '/', Semicolon: ';', Digit0: '0', PageDown: '\uE00F', PageUp: '\uE00E',
  ArrowDown: '\uE015', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowLeft: '\uE012', End: '\uE010', Home: '\uE011',
};
const keyValue = (key) => WebDriverKeys[key] ?? key;

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The X screen's pixels of a box, as the player sees them: the canvas as composited, never a
// WebGL frame half drawn, as WebKitGTK's own element screenshot can catch it.
function screenPng(display, { x, y, width, height }) {
  return new Promise((resolve, reject) => {
    execFile('import', ['-display', display, '-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage', 'PNG32:-'],
      { encoding: 'buffer', maxBuffer: 64 << 20 }, (error, stdout) => (error ? reject(error) : resolve(stdout)));
  });
}

// fetch says only "fetch failed": the cause beneath it says why.
const whyFailed = (error) => (error.cause ? error.cause.message || error.cause : error.message);

class WebDriverSession {
  constructor(base, id) { this.base = base; this.id = id; this.queue = Promise.resolve(); }
  async call(method, path, body) {
    let response;
    try {
      response = await fetch(`${this.base}/session/${this.id}${path}`, {
        method, headers: { 'content-type': 'application/json; charset=utf-8' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      // Which command, and why (a driver that stopped answering for five minutes, say).
      throw new Error(`WebKitWebDriver, ${method} ${path}: ${whyFailed(error)}`);
    }
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error(`${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }
}

const MiniBrowser = ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu']
  .map((lib) => `${lib}/webkit2gtk-4.1/MiniBrowser`).find(existsSync);

function webkitPage(session, handle, context) {
  let chrome = null; // the window's height above the page, found once
  // One command at a time for the session, each in its page's window: pages of one context
  // driven at once (Promise.all) take turns.
  const inWindow = (work) => {
    const turn = session.queue.then(async () => {
      if (context.current !== handle) {
        await session.call('POST', '/window', { handle });
        context.current = handle;
      }
      return work();
    });
    session.queue = turn.catch(() => {});
    return turn;
  };
  const call = (method, path, body) => inWindow(() => session.call(method, path, body));
  const run = (script, args = []) => call('POST', '/execute/sync', { script, args });
  // A function of the test with its one argument, its promise awaited.
  const evaluate = async (fn, arg = null) => {
    const answer = await call('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn})(arguments[0])).then(
          // What JSON cannot carry (a DOM object) comes back as null.
          (value) => { try { JSON.stringify(value); } catch { value = null; } done({ value: value === undefined ? null : value }); },
          (error) => done({ error: String(error && error.message || error) }));`,
      args: [arg],
    });
    if (answer && answer.error !== undefined) throw new Error(answer.error);
    return answer ? answer.value : null;
  };
  const onElement = (sel, path, body) => inWindow(async () => {
    const found = await session.call('POST', '/element', { using: 'css selector', value: sel });
    return session.call('POST', `/element/${found['element-6066-11e4-a52e-4f735466cecf']}${path}`, body);
  });
  const pointer = (steps) => call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }] });
  const keys = (steps) => call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: steps }] });
  // Scrolled into view first, as Playwright's and puppeteer's element screenshots do; with the
  // page's place on the X screen, for the picture.
  const box = (sel) => evaluate((sel) => {
    document.querySelector(sel).scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = document.querySelector(sel).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, left: screenX, top: screenY + outerHeight - innerHeight };
  }, sel);
  const face = {
    engine: 'webkit', lines: [], scaled: false,
    evaluate,
    goto: (url) => call('POST', '/url', { url }),
    reload: () => call('POST', '/refresh', {}),
    // The session's last window is left for about:blank instead (the page unloads as it does
    // when closed): closing it would end the session.
    close: () => inWindow(async () => {
      context.pages.delete(face);
      if (context.pages.size === 0) {
        await session.call('POST', '/url', { url: 'about:blank' });
        context.spare = handle;
        return;
      }
      await session.call('DELETE', '/window');
      context.current = null;
    }),
    title: () => call('GET', '/title'),
    bringToFront: () => inWindow(() => {}),
    click: (sel) => onElement(sel, '/click', {}),
    textContent: (sel) => evaluate((sel) => document.querySelector(sel).textContent, sel),
    isVisible: (sel) => evaluate((sel) => document.querySelector(sel).checkVisibility(), sel),
    isHidden: async (sel) => !(await face.isVisible(sel)),
    async setViewportSize({ width, height }) {
      if (chrome === null) {
        const [outer, inner] = await run('return [outerHeight, innerHeight]');
        chrome = outer - inner;
      }
      await call('POST', '/window/rect', { width, height: height + chrome });
    },
    moveWindow: (x, y) => call('POST', '/window/rect', { x, y }),
    mouse: {
      move: (x, y) => pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) }]),
      down: () => pointer([{ type: 'pointerDown', button: 0 }]),
      up: () => pointer([{ type: 'pointerUp', button: 0 }]),
      // In one go: the session's one pointer is not taken by another page's click meanwhile.
      click: (x, y) => pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    },
    keyboard: {
      press: (key) => keys([{ type: 'keyDown', value: keyValue(key) }, { type: 'keyUp', value: keyValue(key) }]),
      down: (key) => keys([{ type: 'keyDown', value: keyValue(key) }]),
      up: (key) => keys([{ type: 'keyUp', value: keyValue(key) }]),
    },
    locator: (sel) => ({
      boundingBox: () => box(sel),
      async screenshot() {
        const r = await box(sel);
        return screenPng(context.display, { x: Math.round(r.left + r.x), y: Math.round(r.top + r.y), width: Math.round(r.width), height: Math.round(r.height) });
      },
    }),
    setInputFiles: (sel, file) => onElement(sel, '/value', { text: upload(context, file) }),
    async download(sel) {
      await run(`window.quorvinDownload = (${catchDownload})(); return null;`);
      await face.click(sel);
      return evaluate(() => window.quorvinDownload);
    },
    waitForTimeout: sleep,
  };
  return face;
}

const webkitEngine = {
  name: 'webkit',
  lacks: {
    ...NotChromium,
    console: "the page's console (classic WebDriver reports none)",
    initScript: 'scripts run before the page (classic WebDriver has none)',
    serviceWorker: "service workers (WebKitGTK's automation mode turns them off)",
  },
  async start(display) {
    const drivers = new Set();
    // A driver of its own for each context, so a browser that never comes up is put away with
    // its driver alone. WebKitWebDriver hands MiniBrowser a port to listen on and waits for it
    // without end: on a busy machine, once in some hundreds of starts, it waits on a browser
    // that never answers. Such a start is given two minutes and made once more, with a line.
    async function launch() {
      const port = await freePort();
      const driver = spawn('WebKitWebDriver', [`--port=${port}`],
        { stdio: 'ignore', detached: true, env: { ...process.env, DISPLAY: display } });
      const base = `http://127.0.0.1:${port}`;
      const stop = () => { try { process.kill(-driver.pid, 'SIGKILL'); } catch { /* gone */ } drivers.delete(stop); };
      drivers.add(stop);
      try {
        const end = Date.now() + 30000;
        for (;;) {
          try {
            if ((await fetch(`${base}/status`)).ok) break;
          } catch { /* not listening yet */ }
          if (Date.now() > end) throw new Error('WebKitWebDriver never answered');
          await sleep(100);
        }
        const created = await (await fetch(`${base}/session`, {
          method: 'POST', headers: { 'content-type': 'application/json' }, signal: AbortSignal.timeout(120000),
          body: JSON.stringify({ capabilities: { alwaysMatch: { browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': { binary: MiniBrowser, args: ['--automation'] } } } }),
        })).json();
        if (!created.value.sessionId) throw new Error(`no WebKit session: ${JSON.stringify(created.value)}`);
        return { session: new WebDriverSession(base, created.value.sessionId), stop };
      } catch (error) {
        stop();
        throw new Error(`MiniBrowser's start: ${error.name === 'TimeoutError' ? 'no answer in 120 s' : whyFailed(error)}`);
      }
    }
    return {
      // One WebDriver session (one MiniBrowser, its own storage) for each context.
      async newContext({ viewport = { width: 1000, height: 700 } }) {
        let launched;
        try {
          launched = await launch();
        } catch (error) {
          console.log(`  webkit: ${error.message}; started again`);
          launched = await launch();
        }
        const { session, stop } = launched;
        await session.call('POST', '/timeouts', { script: 60000 });
        const context = { display, current: null, pages: new Set(), fresh: true, slot: 0 };
        context.newPage = async () => {
          let handle;
          if (context.fresh) {
            context.fresh = false;
            handle = await session.call('GET', '/window');
          } else if (context.spare) {
            handle = context.spare;
            context.spare = null;
          } else {
            handle = (await session.call('POST', '/window/new', { type: 'window' })).handle;
          }
          const page = webkitPage(session, handle, context);
          context.pages.add(page);
          await page.setViewportSize(viewport);
          // Each window beside the others on the X screen, where its pixels are read.
          const slot = context.slot++ % 4;
          await page.moveWindow((slot % 2) * 1024, Math.floor(slot / 2) * 768);
          return page;
        };
        context.addInitScript = async () => { throw new Error('no init scripts on WebKit'); };
        context.close = async () => {
          await session.call('DELETE', '').catch(() => {});
          stop();
          dropUploads(context);
        };
        return context;
      },
      async close() {
        for (const stop of [...drivers]) stop();
      },
    };
  },
};

export const engines = { chromium: chromiumEngine, firefox: firefoxEngine, webkit: webkitEngine };
