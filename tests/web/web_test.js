// The web player's tests. First its program under Node: the bundled walkthrough in
// scripted play gives the native transcript byte for byte. Then the page in a real
// browser: Debian's Chromium, headless, driven by puppeteer-core through the DevTools
// protocol, on the page that `make web` builds, served from this machine. Every check
// compares what the page shows with what the native program shows in scripted play
// for the same keys and seed.
//
// node web_test.js PAGE_DIR NATIVE_ZOK_DOS NODE_MODULES ARTIFACT_DIR
//
// Checks:
//   node         the walkthrough's transcript under Node (tests/web/node_run.js)
// and in one browser session:
//   walkthrough  the bundled quest's walkthrough (tests/e2e/walkthrough) played key by
//                key through keyboard events ends on scripted play's final screen
//   tap          a tap on a button's row chooses that button (and the location it
//                leads to comes from a file that the quest includes, fetched from the site)
//   views        F1 shows the key help over the menu, and a key gives the menu back
//   save         a game saved in the page is the saved game the native program writes,
//                survives a reload, and restores (switch r) to the screen it restores to
//   upload       a saved game of the native program uploaded to the page restores there
//   open         quest files opened from the player's disk, with their include, play
//   stop         a quest that computes without end leaves the page responsive, and the
//                page's Stop button ends it
//   errors       a quest the site does not have is reported on the page in words
// Writes web-player.png (the page during the walkthrough) into ARTIFACT_DIR; ends with
// the line "N passed, M failed".
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const [pageDir, nativeZok, modulesDir, artifactDir] = process.argv.slice(2).map((p) => path.resolve(p));
const puppeteer = require(path.join(modulesDir, 'puppeteer-core'));
const here = __dirname;
const fixtures = path.join(here, 'fixtures');
const walkthrough = path.join(here, '..', 'e2e', 'walkthrough');
const CHROMIUM = '/usr/bin/chromium';
const STEP_TIMEOUT_MS = 30000;

// ---- The native program in scripted play --------------------------------------

// Runs the native program in a copy of `files` (name -> path or bytes) with `keys`
// and `args`; returns the final screen and the files the run left.
function native(files, keys, args) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zok-native-'));
  for (const [name, from] of Object.entries(files)) {
    fs.writeFileSync(path.join(work, name), typeof from === 'string' ? fs.readFileSync(from) : from);
  }
  fs.writeFileSync(path.join(work, 'keys'), keys.map((k) => k + '\n').join(''));
  const run = childProcess.spawnSync(nativeZok, ['--keys=keys', '--snapshots', ...args],
                                     {cwd: work, encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`native run failed (${run.status}): ${run.stderr}`);
  const end = run.stdout.lastIndexOf('--- end\n');
  const read = (name) => fs.readFileSync(path.join(work, name));
  // The screen at key read n, as its snapshot shows it.
  const snapshot = (n) => {
    const head = run.stdout.indexOf(`--- key ${n}: `);
    if (head < 0) return '';
    const from = run.stdout.indexOf('\n', head) + 1;
    return run.stdout.slice(from, run.stdout.indexOf('\n--- ', from - 1) + 1);
  };
  return {screen: run.stdout.slice(end + '--- end\n'.length), read, snapshot, work};
}

function scriptKeys(file) {
  return fs.readFileSync(file, 'utf8').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'));
}

// ---- The page's site ------------------------------------------------------------

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf',
};

// The page at /, the test's quests at /fixtures/.
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = decodeURIComponent(url.pathname);
    const root = file.startsWith('/fixtures/') ? fixtures : pageDir;
    if (file.startsWith('/fixtures/')) file = file.slice('/fixtures'.length);
    if (file.endsWith('/')) file += 'index.html';
    const full = path.join(root, path.normalize(file));
    if (!full.startsWith(root) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      res.end('not found');
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(full)] || 'application/octet-stream'});
    res.end(fs.readFileSync(full));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- Driving the page ---------------------------------------------------------------

const PUPPETEER_KEYS = {
  Enter: 'Enter', Esc: 'Escape', Tab: 'Tab', Backspace: 'Backspace', Space: 'Space',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home',
  End: 'End', PgUp: 'PageUp', PgDn: 'PageDown', Insert: 'Insert', Delete: 'Delete',
};

function puppeteerKey(item) {
  if (PUPPETEER_KEYS[item]) return PUPPETEER_KEYS[item];
  if (/^F([1-9]|10)$/.test(item)) return item;
  if (item.length === 1 && item >= ' ' && item <= '~') return item;
  throw new Error(`the browser test cannot type the key script item "${item}"`);
}

// Waits until the program waits for a key after more than `after` key reads.
async function keyRead(page, after) {
  await page.waitForFunction(
    (n) => window.zokPlayer && zokPlayer.state === 'running' && zokPlayer.waiting !== '' &&
           zokPlayer.keyReads > n,
    {timeout: STEP_TIMEOUT_MS, polling: 10}, after);
  return page.evaluate(() => zokPlayer.keyReads);
}

// Waits for the first key read of a run started after `before` runs.
async function nextRun(page, before) {
  await page.waitForFunction(
    (b) => window.zokPlayer && zokPlayer.runs > b && zokPlayer.state === 'running' &&
           zokPlayer.waiting !== '' && zokPlayer.keyReads > 0,
    {timeout: STEP_TIMEOUT_MS, polling: 10}, before);
  return page.evaluate(() => zokPlayer.keyReads);
}

async function open(page, query) {
  await page.goto(`${base}/${query}`);
  return nextRun(page, 0);
}

// Sets the page's switch for an option and starts the quest again.
async function restart(page, switches) {
  const before = await page.evaluate(() => zokPlayer.runs);
  for (const [letter, on] of Object.entries(switches)) {
    await page.$eval(`#switches input[data-option="${letter}"]`, (box, on) => { box.checked = on; }, on);
  }
  await page.click('#restart');
  return nextRun(page, before);
}

// Plays keys one by one, each when the program waits for it; returns the key reads.
async function play(page, keys, reads, onKey) {
  for (let i = 0; i < keys.length; ++i) {
    await page.keyboard.press(puppeteerKey(keys[i]));
    if (onKey) await onKey(i);
    if (i + 1 < keys.length) reads = await keyRead(page, reads);
  }
  return reads;
}

const screenText = (page) => page.evaluate(() => zokPlayer.screenText());

// The stored game files of a quest, from the page's IndexedDB: {name: [bytes]}.
function storedFiles(page, key) {
  return page.evaluate((key) => new Promise((resolve, reject) => {
    const request = indexedDB.open('zok_dos', 1);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const get = request.result.transaction('games').objectStore('games').get(key);
      get.onerror = () => reject(get.error);
      get.onsuccess = () => {
        const files = {};
        for (const [name, bytes] of Object.entries((get.result || {files: {}}).files)) {
          files[name] = Array.from(bytes);
        }
        resolve(files);
      };
    };
  }), key);
}

// ---- The checks ---------------------------------------------------------------------

let base = '';
const results = [];

async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok - ${name}`);
  } catch (e) {
    results.push([name, e]);
    console.log(`not ok - ${name}: ${e && e.stack ? e.stack : e}`);
  }
}

function same(actual, expected, what) {
  if (!expected) throw new Error(`scripted play showed no ${what}`);
  if (actual === expected) return;
  throw new Error(`${what} differs.\n--- expected\n${expected}--- page\n${actual}`);
}

async function main() {
  fs.mkdirSync(artifactDir, {recursive: true});
  await check('node', async () => {
    const run = childProcess.spawnSync(
      process.execPath,
      [path.join(here, 'node_run.js'), path.join(pageDir, 'zok.js'), walkthrough,
       ...fs.readFileSync(path.join(walkthrough, 'args'), 'utf8').split('\n').filter(Boolean)],
      {encoding: 'utf8'});
    if (run.status !== 0) throw new Error(`exit status ${run.status}: ${run.stderr}`);
    same(run.stdout, fs.readFileSync(path.join(walkthrough, 'expected.txt'), 'utf8'), 'the transcript');
  });

  const server = await serve();
  base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zok-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
                '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, userDataDir: profile, args,
    defaultViewport: {width: 1100, height: 760},
  });
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));

  const questFiles = {'quest.qst': path.join(fixtures, 'quest.qst'), 'part.inc': path.join(fixtures, 'part.inc')};
  const fixtureQuery = '?quest=fixtures/quest.qst&seed=1';

  await check('walkthrough', async () => {
    const keys = scriptKeys(path.join(walkthrough, 'keys'));
    const expected = native({'quest.qst': path.join(walkthrough, 'quest.qst')}, keys, ['--seed=7', 'quest.qst']);
    let reads = await open(page, '?seed=7');
    await play(page, keys, reads, async (i) => {
      // The beach (after 7 keys), with its four buttons: the picture for the README
      // and the artifacts.
      if (i === 6) {
        await keyRead(page, i + 1);
        await page.screenshot({path: path.join(artifactDir, 'web-player.png')});
      }
    });
    await page.waitForFunction(() => zokPlayer.state === 'ended', {timeout: STEP_TIMEOUT_MS});
    same(await screenText(page), expected.screen, 'the final screen');
    const status = await page.evaluate(() => zokPlayer.exitStatus);
    if (status !== 0) throw new Error(`exit status ${status}`);
  });

  await check('tap', async () => {
    const expected = native(questFiles, ['Down', 'Down', 'Enter'], ['--seed=1', 'quest.qst']);
    const reads = await open(page, fixtureQuery);
    const row = await page.evaluateHandle(() =>
      [...document.querySelectorAll('#screen .row')].find((r) => r.textContent.includes('To the included part')));
    await row.asElement().click();
    await keyRead(page, reads);
    same(await screenText(page), expected.screen, 'the screen after the tap');
  });

  await check('views', async () => {
    // F1 shows the key help over the menu, and any key gives the menu back.
    const expected = native(questFiles, ['F1', 'x'], ['--seed=1', 'quest.qst']);
    let reads = await open(page, fixtureQuery);
    await page.keyboard.press('F1');
    reads = await keyRead(page, reads);
    same(await screenText(page), expected.snapshot(2), 'the key help');
    await page.keyboard.press('x');
    await keyRead(page, reads);
    same(await screenText(page), expected.screen, 'the screen after the key help');
  });

  let nativeSave = null;
  await check('save', async () => {
    const keys = ['Enter', 'Enter', 'Down', 'Enter'];
    const saved = native(questFiles, keys, ['--seed=1', 'quest.qst']);
    nativeSave = saved.read('quest.qsv');
    const restored = native({...questFiles, 'quest.qsv': nativeSave}, [], ['--seed=1', '-r', 'quest.qst']);
    let reads = await open(page, fixtureQuery);
    reads = await play(page, keys, reads);
    await keyRead(page, reads);
    same(await screenText(page), saved.screen, 'the screen after saving');
    const stored = await storedFiles(page, 'site:fixtures/quest.qst');
    if (!stored['quest.qsv']) throw new Error(`no saved game stored; stored: ${Object.keys(stored)}`);
    if (Buffer.compare(Buffer.from(stored['quest.qsv']), nativeSave) !== 0) {
      throw new Error('the saved game differs from the one the native program writes');
    }
    await page.reload();
    await nextRun(page, 0);
    const listed = await page.$eval('#file-list', (l) => l.textContent);
    if (!listed.includes('quest.qsv')) throw new Error(`after the reload the page lists: ${listed}`);
    await restart(page, {r: true});
    same(await screenText(page), restored.screen, 'the restored screen');
  });

  await check('upload', async () => {
    // A fresh quest key (the file opened from disk), a saved game made natively.
    await open(page, '?seed=1');
    const input = await page.$('#open-files');
    await input.uploadFile(path.join(fixtures, 'quest.qst'), path.join(fixtures, 'part.inc'));
    await nextRun(page, 1);
    const label = await page.$eval('#quest-name', (n) => n.textContent);
    if (label !== 'quest.qst') throw new Error(`the page plays ${label}`);
    const restored = native({...questFiles, 'quest.qsv': nativeSave}, [], ['--seed=1', '-r', 'quest.qst']);
    const copy = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zok-upload-')), 'from-terminal.qsv');
    fs.writeFileSync(copy, nativeSave);
    await (await page.$('#upload')).uploadFile(copy);
    await page.waitForFunction(() => document.querySelector('#file-list').textContent.includes('quest.qsv'),
                               {timeout: STEP_TIMEOUT_MS, polling: 10});
    await restart(page, {r: true});
    same(await screenText(page), restored.screen, 'the screen restored from the uploaded game');
  });

  await check('open', async () => {
    // The quest opened from disk in the last check, played to its included part.
    const expected = native(questFiles, ['Down', 'Down', 'Enter'], ['--seed=1', 'quest.qst']);
    let reads = await restart(page, {r: false});
    reads = await play(page, ['Down', 'Down', 'Enter'], reads);
    await keyRead(page, reads);
    same(await screenText(page), expected.screen, 'the screen of the quest opened from disk');
  });

  await check('stop', async () => {
    await page.goto(`${base}/?quest=fixtures/endless.qst`);
    await page.waitForFunction(() => window.zokPlayer && zokPlayer.state === 'running',
                               {timeout: STEP_TIMEOUT_MS, polling: 10});
    // While the quest computes, the page still answers and takes the click.
    await new Promise((resolve) => setTimeout(resolve, 500));
    const answered = await Promise.race([
      page.evaluate(() => zokPlayer.state),
      new Promise((resolve) => setTimeout(() => resolve('no answer'), 5000)),
    ]);
    if (answered !== 'running') throw new Error(`the page gave ${answered} while the quest computed`);
    await page.click('#stop');
    await page.waitForFunction(() => zokPlayer.state === 'ended', {timeout: STEP_TIMEOUT_MS});
  });

  await check('errors', async () => {
    await page.goto(`${base}/?quest=fixtures/missing.qst`);
    await page.waitForFunction(() => zokPlayer.state === 'error', {timeout: STEP_TIMEOUT_MS});
    const shown = await page.$eval('#messages', (m) => m.textContent);
    if (!/could not be loaded.*404/.test(shown)) throw new Error(`the page says: "${shown}"`);
  });

  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
  const failed = results.filter(([, e]) => e).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((e) => {
  console.log(`the browser test could not run: ${e && e.stack ? e.stack : e}`);
  process.exitCode = 1;
});
