// The web player's tests. First its program under Node: the bundled walkthrough in
// scripted play gives the native transcript byte for byte. Then the page in a real
// browser: Debian's Chromium, headless, driven by puppeteer-core through the DevTools
// protocol, on the page that `make web` builds, served from this machine. Every check
// compares what the page shows or keeps with what the native program shows or writes
// in scripted play for the same keys and seed.
//
// node web_test.js PAGE_DIR NATIVE_ZOK_DOS NODE_MODULES ARTIFACT_DIR
//
// Checks:
//   node         the walkthrough's transcript under Node (tests/web/node_run.js)
// and in one browser session, on a desktop window (the grid):
//   walkthrough  the bundled quest's walkthrough (tests/e2e/walkthrough) played key by
//                key through keyboard events ends on scripted play's final screen
//   tap          a tap on a button's row chooses that button (and the location it
//                leads to comes from a file that the quest includes, fetched from the site)
//   views        F1 shows the key help over the menu (with the page's F6 on its last
//                row), and a key gives the menu back
//   save         a game saved in the page is the saved game the native program writes,
//                survives a reload, and restores (switch r) to the screen it restores to
//   upload       a saved game of the native program uploaded to the page restores there
//   open         quest files opened from the player's disk, with their include, play
//   includes     of opened quest files, one that another includes is not offered
//   storage      two opened quests of one name keep their saved games apart, and an
//                include cannot reach another quest's saved game
//   address      ?quest= that is not a path below the site's quest folder, however it
//                is written (tabs, line feeds, %2e, other hosts, data:), plays nothing
//                and fetches nothing outside the folder
//   question     after leaving, b plays again and r restores, as the question offered
//   stop         a quest that computes without end leaves the page responsive, and the
//                page's Stop button ends it
//   errors       a quest the site does not have is reported on the page in words
//   announce     new text is put in the polite live region once: not again after the
//                key help, not for a moved highlight
//   keyboard     the keyboard alone reaches and works every control of the page: F6
//                leaves the screen, Tab and Shift+Tab go round the rest
//   axe          axe-core finds no violation on the desktop page (grid, a menu)
// then on a phone's touch screen (390x844, the reading view):
//   phone axe    axe-core finds no violation (reading view, a menu and the question)
//   taps         the bundled quest played to its end by taps alone leaves the saved
//                game and game log of the same game played with the keyboard
//   corpus       every end-to-end case the page can play (its keys, its quest files on
//                the site) played in the reading view, its choices by taps, ends on the
//                native final screen and leaves the native saved games and logs
//   first key    how long after opening the page the first key read comes (printed;
//                `make bench` holds it to its goal)
// Writes web-player.png (the page during the walkthrough) and web-player-phone.png
// (the reading view on the phone) into ARTIFACT_DIR; ends with the line
// "N passed, M failed". The first failure ends the run at once, with its reason.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {runToEnd} = require('./browser.js');

const [pageDir, nativeZok, modulesDir, artifactDir] = process.argv.slice(2).map((p) => path.resolve(p));
const puppeteer = require(path.join(modulesDir, 'puppeteer-core'));
const AXE_SOURCE = fs.readFileSync(require.resolve(path.join(modulesDir, 'axe-core', 'axe.min.js')), 'utf8');
const here = __dirname;
const fixtures = path.join(here, 'fixtures');
const e2e = path.join(here, '..', 'e2e');
const walkthrough = path.join(e2e, 'walkthrough');
const STEP_TIMEOUT_MS = 30000;
const DESKTOP = {width: 1100, height: 760};
const PHONE = {width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true};

// ---- The native program in scripted play --------------------------------------

// Runs the native program in a copy of `files` (name -> path or bytes; a folder is
// copied whole) with `keys` and `args`; returns the final screen, the screens of the
// key reads and the files the run left.
const nativeDirs = [];
function native(files, keys, args) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zok-native-'));
  nativeDirs.push(work);
  for (const [name, from] of Object.entries(files)) {
    const target = path.join(work, name);
    fs.mkdirSync(path.dirname(target), {recursive: true});
    if (typeof from === 'string' && fs.statSync(from).isDirectory()) {
      fs.cpSync(from, target, {recursive: true});
    } else {
      fs.writeFileSync(target, typeof from === 'string' ? fs.readFileSync(from) : from);
    }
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
  const reads = (run.stdout.match(/^--- key \d+: /gm) || []).length;
  fs.rmSync(path.join(work, 'keys'));
  return {screen: run.stdout.slice(end + '--- end\n'.length), read, snapshot, reads, work};
}

function scriptKeys(file) {
  return fs.readFileSync(file, 'utf8').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'));
}

// A game log with its clock times blanked: the time stamps ("Sun Dec 13 14:05:09
// 2026") and the game's length ("12 sec(s).").
function logWithoutTimes(bytes) {
  return Buffer.from(bytes).toString('latin1')
    .replace(/[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4}/g, 'TIME')
    .replace(/^\d+ sec\(s\)\./gm, 'N sec(s).');
}

// ---- Driving the page ---------------------------------------------------------------

const PUPPETEER_KEYS = {
  Enter: 'Enter', Esc: 'Escape', Tab: 'Tab', Backspace: 'Backspace', Space: 'Space',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home',
  End: 'End', PgUp: 'PageUp', PgDn: 'PageDown', Insert: 'Insert', Delete: 'Delete',
};

// The key puppeteer presses for a key script item; null for one it cannot.
function puppeteerKey(item) {
  const named = Object.keys(PUPPETEER_KEYS).find((k) => k.toLowerCase() === item.toLowerCase());
  if (named) return PUPPETEER_KEYS[named];
  if (/^F([1-9]|10)$/i.test(item)) return item.toUpperCase();
  if (item.length === 1 && item >= ' ' && item <= '~') return item;
  return null;
}

// Key script items one by one: `type TEXT` becomes its characters.
function keyItems(keys) {
  const items = [];
  for (const k of keys) {
    if (/^type /i.test(k)) {
      for (const ch of k.slice(5)) items.push(ch === ' ' ? 'Space' : ch);
    } else {
      items.push(k);
    }
  }
  return items;
}

// Waits until the program waits for a key after more than `after` key reads.
async function keyRead(page, after) {
  await page.waitForFunction(
    (n) => window.zokPlayer && zokPlayer.state === 'running' && zokPlayer.waiting !== '' &&
           zokPlayer.keyReads > n,
    {timeout: STEP_TIMEOUT_MS, polling: 10}, after);
  return page.evaluate(() => zokPlayer.keyReads);
}

// Waits for the next key read or the end of the run; returns the key reads then.
async function keyReadOrEnd(page, after) {
  await page.waitForFunction(
    (n) => window.zokPlayer && (zokPlayer.state !== 'running' ||
                                (zokPlayer.waiting !== '' && zokPlayer.keyReads > n)),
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

let base = '';
let site = null;

async function open(page, query) {
  await page.goto(`${base}/${query}`);
  return nextRun(page, 0);
}

// Sets the page's switches for options and starts the quest again.
async function restart(page, switches) {
  const before = await page.evaluate(() => zokPlayer.runs);
  await setSwitches(page, switches);
  await page.click('#restart');
  return nextRun(page, before);
}

async function setSwitches(page, switches) {
  for (const [letter, on] of Object.entries(switches)) {
    await page.$eval(`#switches input[data-option="${letter}"]`, (box, on) => { box.checked = on; }, on);
  }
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

// Every stored quest key.
function storedKeys(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('zok_dos', 1);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const keys = request.result.transaction('games').objectStore('games').getAllKeys();
      keys.onerror = () => reject(keys.error);
      keys.onsuccess = () => resolve(keys.result);
    };
  }));
}

// The page's state at a key read, as the reading view offers it.
function readState(page) {
  return page.evaluate(() => ({
    waiting: zokPlayer.waiting,
    room: document.getElementById('reader-line-field').maxLength,
    count: document.querySelectorAll('#reader-menu button').length,
    highlighted: [...document.querySelectorAll('#reader-menu button')]
      .findIndex((b) => b.getAttribute('aria-current') === 'true'),
  }));
}

// Taps a control of the reading view (a touch on its centre).
async function tap(page, selector) {
  const handle = await page.waitForSelector(selector, {visible: true, timeout: STEP_TIMEOUT_MS});
  await handle.tap();
}

// Plays key script items in the reading view, each by a tap where a player would tap
// (a menu's button, the reading view's Дальше, its choices after a game, its field
// for a line, its buttons for the game's keys) and on the keyboard where the reading
// view has no tap for it (when `tapsOnly`, such an item fails the check). A menu's
// arrows move a highlight kept here; the tap on the button it stands on chooses it.
// Returns the key reads, after the key read that follows the last item (or the end
// of the run).
async function playByTaps(page, items, reads, tapsOnly) {
  const keyButton = {i: 'i', u: 'u', Esc: 'Escape', F1: 'F1', PgUp: 'PageUp'};
  let index = null;  // the highlight kept here, in the menu that waits
  let moves = [];    // the items that moved it
  let line = null;   // the characters of a line being typed
  for (let i = 0; i < items.length; ++i) {
    const item = items[i];
    const s = await readState(page);
    const menu = s.waiting === 'menu' || s.waiting === 'timed menu';
    let tapped = null;
    if (menu) {
      if (index === null) index = s.highlighted;
      const step = {Down: 1, Right: 1, Tab: 1, Up: -1, Left: -1};
      const name = Object.keys(step).find((k) => k.toLowerCase() === item.toLowerCase());
      // Nothing is pressed for a move: the next item decides.
      if (name && s.count) {
        index = (index + step[name] + s.count) % s.count;
        moves.push(item);
        continue;
      }
      if (/^(home|end)$/i.test(item)) {
        index = /^home$/i.test(item) ? 0 : Math.max(0, s.count - 1);
        moves.push(item);
        continue;
      }
      if (/^enter$/i.test(item) && index >= 0 && index < s.count) {
        tapped = `#reader-menu button[data-index="${index}"]`;
      } else if (/^[1-9]$/.test(item) && Number(item) <= s.count) {
        tapped = `#reader-menu button[data-index="${Number(item) - 1}"]`;
      } else if (index === s.highlighted) {
        const k = Object.keys(keyButton).find((key) => key.toLowerCase() === item.toLowerCase());
        if (k) tapped = `#reader-keys button[data-key="${keyButton[k]}"]`;
      }
      if (tapped && (await page.$eval(tapped, (b) => b.disabled))) tapped = null;
    } else if (s.waiting === 'page prompt' || s.waiting === 'trace' ||
               (s.waiting === 'anykey' && /^enter$/i.test(item))) {
      if (!/^(f1|pgup)$/i.test(item)) tapped = '#reader-choices button[data-key="Enter"]';
    } else if (s.waiting === 'question') {
      const answer = /^[bи]$/i.test(item) ? 'b' : /^[rк]$/i.test(item) ? 'r' : /^(f1|pgup)$/i.test(item) ? null : 'Escape';
      if (answer) tapped = `#reader-choices button[data-key="${answer}"]`;
    } else if (s.waiting === 'help') {
      tapped = '#reader-choices button[data-key="Escape"]';
    } else if (s.waiting === 'scroll-back') {
      tapped = /^pgup$/i.test(item) ? '#reader-choices button[data-key="PageUp"]'
             : /^pgdn$/i.test(item) ? '#reader-choices button[data-key="PageDown"]'
             : '#reader-choices button[data-key="Escape"]';
    } else if (s.waiting === 'input') {
      // A line: its characters typed into the field, sent with the Enter after them,
      // or at once when they fill the room the line input has.
      const ch = item.length === 1 ? item : /^space$/i.test(item) ? ' ' : null;
      if (ch !== null) line = (line || '') + ch;
      if (/^backspace$/i.test(item) && line) {
        line = line.slice(0, -1);  // as the field takes a character back
        continue;
      }
      if (/^enter$/i.test(item) || (ch !== null && line.length >= s.room)) {
        await page.$eval('#reader-line-field', (f, text) => { f.value = text; }, line || '');
        line = null;
        tapped = '#reader-line button[type="submit"]';
      } else if (ch !== null) {
        continue;
      }
    }
    if (tapped) {
      await tap(page, tapped);
    } else {
      if (tapsOnly) throw new Error(`item ${i} (${item}) at ${s.waiting}: no tap for it in the reading view`);
      // The moves or the line kept here, then the item, as keys (the reading view
      // leaves Tab to the browser, so they go through the page's zokPlayer.key).
      const before = line === null ? moves : [...line].map((ch) => (ch === ' ' ? 'Space' : ch));
      line = null;
      for (const k of [...before, item]) {
        const key = puppeteerKey(k);
        if (!key) throw new Error(`the browser test cannot press "${k}"`);
        await page.evaluate((name) => zokPlayer.key(name === 'Space' ? ' ' : name), key);
        if (k !== item) reads = await keyReadOrEnd(page, reads);
      }
    }
    index = null;
    moves = [];
    reads = await keyReadOrEnd(page, reads);
  }
  return reads;
}

async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({content: AXE_SOURCE});
  const found = await page.evaluate(async () => {
    const result = await axe.run(document);
    return {
      violations: result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`),
      passed: result.passes.length,
    };
  });
  // A run that checked nothing would find nothing.
  if (found.passed < 10) throw new Error(`axe-core passed only ${found.passed} rules`);
  return found.violations;
}

// ---- The checks ---------------------------------------------------------------------

const results = [];

class Failed extends Error {}

async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok - ${name}`);
  } catch (e) {
    results.push([name, e]);
    console.log(`not ok - ${name}: ${e && e.stack ? e.stack : e}`);
    throw new Failed(`${name} failed: the browser test stops here`);
  }
}

function same(actual, expected, what) {
  if (!expected) throw new Error(`scripted play showed no ${what}`);
  if (actual === expected) return;
  throw new Error(`${what} differs.\n--- expected\n${expected}--- page\n${actual}`);
}

function sameBytes(actual, expected, what) {
  if (!expected) throw new Error(`no ${what} to compare with`);
  if (!actual) throw new Error(`the page kept no ${what}`);
  if (Buffer.compare(Buffer.from(actual), Buffer.from(expected)) !== 0) {
    throw new Error(`${what} differs:\n--- expected\n${Buffer.from(expected).toString('latin1')}` +
                    `--- page\n${Buffer.from(actual).toString('latin1')}`);
  }
}

// The e2e cases the page can play: a key script, an argument list of the plain form
// (--keys=keys, --seed, --snapshots, option letters, the quest), no setup or check
// script, exit status 0, keys the browser can press and no `wait`.
function corpusCases() {
  const cases = [];
  for (const name of fs.readdirSync(e2e).sort()) {
    const dir = path.join(e2e, name);
    if (!fs.statSync(dir).isDirectory()) continue;
    const has = (f) => fs.existsSync(path.join(dir, f));
    if (has('setup.sh') || has('check.sh') || has('expected_status') || !has('keys')) continue;
    const args = has('args') ? fs.readFileSync(path.join(dir, 'args'), 'utf8').split('\n').filter(Boolean)
                             : ['--keys=keys', 'quest.qst'];
    const quest = args[args.length - 1];
    let seed = null;
    const letters = [];
    let plain = args.includes('--keys=keys') && has(quest);
    for (const a of args.slice(0, -1)) {
      if (a === '--keys=keys' || a === '--snapshots') continue;
      if (/^--seed=\d+$/.test(a)) { seed = a.slice(7); continue; }
      if (/^[-/][a-z]+$/i.test(a)) { letters.push(a.slice(1).toLowerCase()); continue; }
      plain = false;
    }
    const keys = scriptKeys(path.join(dir, 'keys'));
    // A quest in a folder of the case finds its includes in the case's folder too,
    // the current folder of scripted play; the page has no such folder.
    if (quest.includes('/')) plain = false;
    if (!plain || keys.some((k) => /^(wait|key )/i.test(k) ||
                                   keyItems([k]).some((item) => !puppeteerKey(item)))) continue;
    cases.push({name, dir, args, quest, seed, letters, keys});
  }
  return cases;
}

// The switches of option letters as the page has them (`al` is a and l).
function switchesOf(letters) {
  const all = {a: false, c: false, d: false, l: false, nocp: false, r: false};
  for (let word of letters) {
    if (word === 'nocp') { all.nocp = true; continue; }
    for (const letter of word) if (letter in all) all[letter] = true;
  }
  return all;
}

async function main(session) {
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

  base = await session.start(puppeteer, pageDir, {'/quests/fixtures/': fixtures, '/quests/e2e/': e2e}, DESKTOP);
  site = session.site;
  const browser = session.browser;
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => {
    pageErrors.push(e.message);
    console.log(`page error: ${e.message}`);
  });

  const questFiles = {'quest.qst': path.join(fixtures, 'quest.qst'), 'part.inc': path.join(fixtures, 'part.inc')};
  const fixtureQuery = '?quest=quests/fixtures/quest.qst&seed=1';
  const fixtureKey = 'site:/quests/fixtures/quest.qst';

  await check('walkthrough', async () => {
    const keys = scriptKeys(path.join(walkthrough, 'keys'));
    const expected = native({'quest.qst': path.join(walkthrough, 'quest.qst')}, keys, ['--seed=7', 'quest.qst']);
    let reads = await open(page, '?seed=7');
    if (await page.evaluate(() => zokPlayer.view) !== 'grid') throw new Error('a desktop window shows the reading view');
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
    // The page's own key, F6, is named on the last row.
    const rows = expected.snapshot(2).split('\n').slice(0, -1);
    while (rows.length < 24) rows.push('');
    rows.push(' F6 (в браузере) - с экрана к кнопкам страницы, ещё раз - обратно в игру.');
    same(await screenText(page), rows.map((r) => r + '\n').join(''), 'the key help');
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
    const stored = await storedFiles(page, fixtureKey);
    if (!stored['quest.qsv']) throw new Error(`no saved game stored; stored: ${await storedKeys(page)}`);
    sameBytes(stored['quest.qsv'], nativeSave, 'the saved game');
    await page.reload();
    await nextRun(page, 0);
    const listed = await page.$eval('#file-list', (l) => l.textContent);
    if (!listed.includes('quest.qsv')) throw new Error(`after the reload the page lists: ${listed}`);
    await restart(page, {r: true});
    same(await screenText(page), restored.screen, 'the restored screen');
    await setSwitches(page, {r: false});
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
    fs.rmSync(path.dirname(copy), {recursive: true, force: true});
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

  await check('includes', async () => {
    // main.qst includes lib.qst; other.qst stands alone: lib.qst is no quest to offer.
    const runs = await page.evaluate(() => zokPlayer.runs);
    const dir = path.join(fixtures, 'two');
    await (await page.$('#open-files')).uploadFile(...['main.qst', 'lib.qst', 'other.qst'].map((f) => path.join(dir, f)));
    await nextRun(page, runs);
    const offered = await page.$$eval('#quest-choice option', (os) => os.map((o) => o.value));
    if (offered.join(' ') !== 'main.qst other.qst') throw new Error(`the page offers: ${offered.join(' ')}`);
    const expected = native({'main.qst': path.join(dir, 'main.qst'), 'lib.qst': path.join(dir, 'lib.qst')}, [],
                            ['main.qst']);
    same(await screenText(page), expected.screen, 'the screen of main.qst');
  });

  await check('storage', async () => {
    // Two quests called quest.qst: the fixture quest (saved in the last checks but one
    // as an opened file) and another; the other one finds no saved game.
    const runs = await page.evaluate(() => zokPlayer.runs);
    const otherDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zok-other-'));
    fs.writeFileSync(path.join(otherDir, 'quest.qst'), 'pln Another quest of the same name.\r\nbtn a, Stay\r\nend\r\n:a\r\nend\r\n');
    await (await page.$('#open-files')).uploadFile(path.join(otherDir, 'quest.qst'));
    await nextRun(page, runs);
    let listed = await page.$eval('#file-list', (l) => l.textContent);
    if (listed.includes('quest.qsv')) throw new Error(`another quest.qst lists the first one's saved game: ${listed}`);
    const otherKey = await page.evaluate(() => zokPlayer.questKey);
    // The first one, opened again, finds its own.
    await (await page.$('#open-files')).uploadFile(path.join(fixtures, 'quest.qst'), path.join(fixtures, 'part.inc'));
    await nextRun(page, runs + 1);
    listed = await page.$eval('#file-list', (l) => l.textContent);
    if (!listed.includes('quest.qsv')) throw new Error(`the quest opened again lists: ${listed}`);
    const firstKey = await page.evaluate(() => zokPlayer.questKey);
    if (firstKey === otherKey || !firstKey.startsWith('local:quest.qst:')) {
      throw new Error(`the two quests are kept as ${firstKey} and ${otherKey}`);
    }
    // The key is the quest's name and the SHA-256 of its bytes (the page's own
    // SHA-256 beside the browser's).
    const bytes = [...fs.readFileSync(path.join(fixtures, 'quest.qst'))];
    const [own, browsers] = await page.evaluate(async (bytes) => {
      const data = new Uint8Array(bytes);
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
      return [zokPlayer.sha256(data), [...digest].map((b) => b.toString(16).padStart(2, '0')).join('')];
    }, bytes);
    if (own !== browsers || firstKey !== `local:quest.qst:${own}`) {
      throw new Error(`SHA-256 ${own}, the browser's ${browsers}, the key ${firstKey}`);
    }
    // A quest that includes the site quest's saved game (stored by the save check)
    // reads nothing of it: the page does not keep it where a quest could read it.
    const thief = path.join(otherDir, 'thief.qst');
    const thiefText = 'include "/site/quests/fixtures/quest.qsv"\r\npln Stolen: [#n$]\r\nbtn a, Stay\r\nend\r\n:a\r\nend\r\n';
    fs.writeFileSync(thief, thiefText);
    await open(page, fixtureQuery);  // the site quest again, with its saved game beside it
    if (!(await page.$eval('#file-list', (l) => l.textContent)).includes('quest.qsv')) {
      throw new Error('the site quest lost its saved game');
    }
    await (await page.$('#open-files')).uploadFile(thief);
    await nextRun(page, 1);
    const alone = native({'thief.qst': Buffer.from(thiefText)}, [], ['thief.qst']);
    same(await screenText(page), alone.screen, 'the screen of a quest that includes another one\'s saved game');
    fs.rmSync(otherDir, {recursive: true, force: true});
  });

  await check('address', async () => {
    // Each is refused in words, plays nothing and fetches nothing but the page's own
    // files (no quest outside the quest folder, no other host).
    const hostile = [
      '%09http://127.0.0.2:9/evil.qst', '%09data:,pln%20evil', 'data:,pln%20evil', '.%252e/x.qst',
      'quests/.%252e/x.qst', 'quests/%2e%2e/index.html', '%0A-d%0A', '//127.0.0.2:9/quests/x.qst',
      'quests/fixtures/quest.qst?x=1', '/etc/passwd', 'quests/', 'quests/fixtures/quest.qst%0A-d%0A',
    ];
    for (const written of hostile) {
      const asked = [];
      const onRequest = (r) => {
        if (!r.isNavigationRequest()) asked.push(r.url());
      };
      page.on('request', onRequest);
      site.requests.length = 0;
      await page.goto(`${base}/?quest=${written}`);
      await page.waitForFunction(() => window.zokPlayer && zokPlayer.state !== 'loading' &&
                                       (zokPlayer.state !== 'running' || zokPlayer.keyReads > 0),
                                 {timeout: STEP_TIMEOUT_MS, polling: 10});
      page.off('request', onRequest);
      const state = await page.evaluate(() => zokPlayer.state);
      const shown = await page.$eval('#messages', (m) => m.textContent);
      const foreign = asked.filter((u) => !u.startsWith(base + '/') ||
                                          /\/(x\.qst|passwd|evil\.qst)/.test(u));
      const served = site.requests.filter((p) => !['/', '/player.css', '/player.js', '/zok.js', '/zok.wasm',
                                                  '/DejaVuSansMono.ttf', '/favicon.svg'].includes(p));
      if (state === 'running' || foreign.length || served.some((p) => !p.startsWith('/quests/fixtures/'))) {
        throw new Error(`?quest=${written}: state ${state}, asked for ${asked.join(' ')}, served ${served.join(' ')}`);
      }
      if (!/не квест этого сайта|не удалось загрузить/.test(shown)) throw new Error(`?quest=${written}: the page says "${shown}"`);
    }
  });

  await check('question', async () => {
    // Esc ends the game, x leaves at the question; then b plays again from the start
    // and r restores the saved game, as the question offered.
    const fresh = native(questFiles, [], ['--seed=1', 'quest.qst']);
    const restored = native({...questFiles, 'quest.qsv': nativeSave}, [], ['--seed=1', '-r', 'quest.qst']);
    for (const [key, expected] of [['b', fresh], ['r', restored]]) {
      let reads = await open(page, fixtureQuery);
      reads = await play(page, ['Esc'], reads);
      await keyRead(page, reads);
      if (await page.evaluate(() => zokPlayer.waiting) !== 'question') throw new Error('no question after Esc');
      await page.keyboard.press('x');
      await page.waitForFunction(() => zokPlayer.state === 'ended', {timeout: STEP_TIMEOUT_MS});
      await page.keyboard.press(key);
      await nextRun(page, 1);
      same(await screenText(page), expected.screen, `the screen after ${key}`);
    }
  });

  await check('stop', async () => {
    await page.goto(`${base}/?quest=quests/fixtures/endless.qst`);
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
    await page.goto(`${base}/?quest=quests/fixtures/missing.qst`);
    await page.waitForFunction(() => zokPlayer.state === 'error', {timeout: STEP_TIMEOUT_MS});
    const shown = await page.$eval('#messages', (m) => m.textContent);
    if (!/не удалось загрузить.*404/.test(shown)) throw new Error(`the page says: "${shown}"`);
  });

  await check('announce', async () => {
    const announced = () => page.$eval('#announce', (a) => a.textContent);
    let reads = await open(page, fixtureQuery);
    const first = await announced();
    if (!first.includes('The counting room.')) throw new Error(`the first screen announced: "${first}"`);
    // Moving the highlight shows nothing new.
    await page.$eval('#announce', (a) => a.replaceChildren());
    reads = await play(page, ['Down'], reads);
    reads = await keyRead(page, reads);
    if (await announced()) throw new Error(`a moved highlight announced "${await announced()}"`);
    // The key help is announced; the screen it covered is not announced again.
    reads = await play(page, ['F1'], reads);
    reads = await keyRead(page, reads);
    if (!(await announced()).length) throw new Error('the key help was not announced');
    await page.$eval('#announce', (a) => a.replaceChildren());
    reads = await play(page, ['x'], reads);
    reads = await keyRead(page, reads);
    if (await announced()) throw new Error(`the screen after the key help was announced again: "${await announced()}"`);
    // A choice: only the new text, once.
    reads = await play(page, ['Up', 'Enter'], reads);
    reads = await keyRead(page, reads);
    const after = await announced();
    if (!after.includes('Counted 1 times.') || after.includes('The counting room.')) {
      throw new Error(`after a choice the page announced: "${after}"`);
    }
    const region = await page.$eval('#announce', (a) => [a.getAttribute('aria-live'), a.getAttribute('lang')]);
    if (region.join() !== 'polite,ru') throw new Error(`the live region is ${region}`);
  });

  await check('keyboard', async () => {
    await open(page, fixtureQuery);
    // What Tab can reach: every visible control of the page.
    const controls = await page.evaluate(() => [...document.querySelectorAll('button, input, select, a[href], [tabindex]')]
      .filter((el) => el.tabIndex >= 0 && !el.disabled && el.getClientRects().length > 0)
      .map((el) => el.id || el.textContent.trim() || el.outerHTML.slice(0, 60)));
    const focused = () => page.evaluate(() => {
      const el = document.activeElement;
      return el ? el.id || el.textContent.trim() || el.outerHTML.slice(0, 60) : '';
    });
    // From the top of the page (a click on the title), Tab comes to the screen first.
    await page.click('#title');
    await page.keyboard.press('Tab');
    if (await focused() !== 'screen') throw new Error(`the first Tab went to ${await focused()}`);
    // Tab on the screen is the game's: it moves the highlight and keeps the focus.
    let reads = await page.evaluate(() => zokPlayer.keyReads);
    await page.keyboard.press('Tab');
    reads = await keyRead(page, reads);
    if (await focused() !== 'screen') throw new Error(`Tab left the screen for ${await focused()}`);
    // F6 leaves it; Tab then goes through the controls after it to the end of the page.
    const reached = new Set(['screen']);
    await page.keyboard.press('F6');
    const isControl = () => page.evaluate(() => document.activeElement !== document.body);
    for (let i = 0; i < controls.length + 2 && (await isControl()); ++i) {
      reached.add(await focused());
      await page.keyboard.press('Tab');
    }
    // From there F6 goes back to the game; Shift+F6 leaves the screen backwards (round
    // to the page's last control), and Shift+Tab goes back through all of them to the
    // screen.
    await page.keyboard.press('F6');
    if (await focused() !== 'screen') throw new Error(`F6 on the page went to ${await focused()}`);
    await page.keyboard.down('Shift');
    await page.keyboard.press('F6');
    for (let i = 0; i < controls.length + 2 && (await focused()) !== 'screen'; ++i) {
      reached.add(await focused());
      await page.keyboard.press('Tab');
    }
    await page.keyboard.up('Shift');
    if (await focused() !== 'screen') throw new Error(`Shift+Tab did not come back to the screen: ${await focused()}`);
    const missed = controls.filter((c) => !reached.has(c));
    if (missed.length) throw new Error(`Tab never reached: ${missed.join(', ')}; reached ${[...reached].join(', ')}`);
    // The controls work from the keyboard: a switch with Space, the view with Enter,
    // the file buttons open the file chooser, F6 on the page goes back to the game.
    const box = '#switches input[data-option="l"]';
    await page.focus(box);
    await page.keyboard.press('Space');
    if (!(await page.$eval(box, (b) => b.checked))) throw new Error('Space did not turn the switch on');
    await page.keyboard.press('Space');
    for (const id of ['open-files-button', 'open-folder-button', 'upload-button']) {
      await page.focus('#' + id);
      // (The browser is asked to hand the chooser over before the key is pressed.)
      const chooser = page.waitForFileChooser({timeout: 5000});
      await new Promise((resolve) => setTimeout(resolve, 200));
      await page.keyboard.press('Enter');
      await (await chooser).cancel();
    }
    await page.focus('#view');
    await page.keyboard.press('Enter');
    if (await page.evaluate(() => zokPlayer.view) !== 'reader') throw new Error('Enter on the view button did not switch');
    await page.keyboard.press('F6');
    const inReader = await page.evaluate(() => document.getElementById('reader').contains(document.activeElement));
    if (!inReader) throw new Error(`F6 on the page went to ${await focused()}`);
    await page.focus('#view');
    await page.keyboard.press('Enter');
    await page.evaluate(() => localStorage.removeItem('zok_dos.view'));
  });

  await check('axe', async () => {
    await open(page, '?seed=7');
    const found = await axeViolations(page);
    if (found.length) throw new Error(`axe-core on the desktop page:\n${found.join('\n')}`);
  });
  await page.close();

  // ---- On a phone ----
  const phone = await browser.newPage();
  phone.on('pageerror', (e) => {
    pageErrors.push(e.message);
    console.log(`page error (phone): ${e.message}`);
  });
  await phone.setViewport(PHONE);

  // The bundled quest to its end with its save (the landing) and a game log.
  // (Enter at its anykey, which gives the quest the key's code: a tap gives Enter.)
  // (The stairs keep their last button: back from the landing, Up leads to the lamp.)
  const gameKeys = ['Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Up', 'Enter', 'Enter', 'Enter', 'Enter',
                    'Down', 'Enter', 'Enter', 'Up', 'Enter', 'i', 'Enter', 'u', 'Enter', 'Enter', 'Enter', 'Esc'];
  const bundledKey = 'site:/quests/quest.qst';

  await check('phone axe', async () => {
    await open(phone, '?seed=7');
    if (await phone.evaluate(() => zokPlayer.view) !== 'reader') throw new Error('the phone shows the grid');
    let found = await axeViolations(phone);
    if (found.length) throw new Error(`axe-core on the phone, a menu:\n${found.join('\n')}`);
    // The menu's buttons are real buttons of at least 44 px, the text at least 14 px.
    const sizes = await phone.evaluate(() => ({
      buttons: [...document.querySelectorAll('#reader-menu button, #reader-keys button')]
        .map((b) => b.getBoundingClientRect().height),
      text: parseFloat(getComputedStyle(document.querySelector('#reader-text p')).fontSize),
      role: document.querySelector('#reader-menu').tagName,
    }));
    if (!sizes.buttons.length || Math.min(...sizes.buttons) < 44 || sizes.text < 14 || sizes.role !== 'UL') {
      throw new Error(`reading view: ${JSON.stringify(sizes)}`);
    }
    await phone.keyboard.press('Escape');
    await phone.waitForFunction(() => zokPlayer.waiting === 'question', {timeout: STEP_TIMEOUT_MS});
    found = await axeViolations(phone);
    if (found.length) throw new Error(`axe-core on the phone, the question:\n${found.join('\n')}`);
  });

  await check('taps', async () => {
    // With the keyboard on the desktop page's grid: the reference game. (Each game
    // starts from empty storage, so that its log is quest.000.)
    await phone.goto('about:blank');
    const desk = await browser.newPage();
    await desk.setViewport(DESKTOP);
    await desk.goto(`${base}/?seed=7`);
    await nextRun(desk, 0);
    await desk.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.deleteDatabase('zok_dos');
      request.onsuccess = request.onerror = request.onblocked = () => resolve();
    }));
    await desk.reload();
    let reads = await nextRun(desk, 0);
    reads = await restart(desk, {l: true});
    await play(desk, gameKeys, reads);
    await desk.waitForFunction(() => zokPlayer.state === 'ended', {timeout: STEP_TIMEOUT_MS});
    const keyboardGame = await storedFiles(desk, bundledKey);
    const keyboardScreen = await screenText(desk);
    await desk.close();
    const nativeGame = native({'quest.qst': path.join(walkthrough, 'quest.qst')}, gameKeys, ['--seed=7', '-l', 'quest.qst']);
    sameBytes(keyboardGame['quest.qsv'], nativeGame.read('quest.qsv'), 'the keyboard game\'s saved game');
    same(logWithoutTimes(keyboardGame['quest.000']), logWithoutTimes(nativeGame.read('quest.000')),
         'the keyboard game\'s log');
    // The same game by taps alone on the phone: the switch, Заново, then the game.
    await open(phone, '?seed=7');
    await phone.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.deleteDatabase('zok_dos');
      request.onsuccess = request.onerror = request.onblocked = () => resolve();
    }));
    reads = await open(phone, '?seed=7');
    const runs = await phone.evaluate(() => zokPlayer.runs);
    await tap(phone, '#switches input[data-option="l"]');
    await tap(phone, '#restart');
    reads = await nextRun(phone, runs);
    await phone.evaluate(() => window.scrollTo(0, 0));
    await phone.screenshot({path: path.join(artifactDir, 'web-player-phone.png')});
    await playByTaps(phone, keyItems(gameKeys), reads, true);
    await phone.waitForFunction(() => zokPlayer.state === 'ended', {timeout: STEP_TIMEOUT_MS});
    const tapGame = await storedFiles(phone, bundledKey);
    sameBytes(tapGame['quest.qsv'], keyboardGame['quest.qsv'], 'the saved game of the game by taps');
    same(logWithoutTimes(tapGame['quest.000']), logWithoutTimes(keyboardGame['quest.000']), 'the log of the game by taps');
    same(await screenText(phone), keyboardScreen, 'the last screen of the game by taps');
    await setSwitches(phone, {l: false});
    // After the run the reading view still answers the question: from the saved game.
    const after = await phone.evaluate(() => zokPlayer.runs);
    await tap(phone, '#reader-choices button:nth-child(2)');
    await nextRun(phone, after);
    const restored = native({'quest.qst': path.join(walkthrough, 'quest.qst'), 'quest.qsv': tapGame['quest.qsv']
                               ? Buffer.from(tapGame['quest.qsv']) : Buffer.alloc(0)}, [], ['--seed=7', '-r', 'quest.qst']);
    same(await screenText(phone), restored.screen, 'the screen restored by a tap after the game');
  });

  await check('corpus', async () => {
    const cases = corpusCases();
    if (cases.length < 15) throw new Error(`only ${cases.length} end-to-end cases to play`);
    const played = [];
    for (const c of cases) {
      const files = {};
      for (const f of fs.readdirSync(c.dir)) files[f] = path.join(c.dir, f);
      const expected = native(files, c.keys, c.args.filter((a) => a !== '--keys=keys' && a !== '--snapshots'));
      const query = `?quest=quests/e2e/${c.name}/${c.quest}` + (c.seed !== null ? `&seed=${c.seed}` : '');
      await phone.goto(`${base}/${query}`);
      let reads = await nextRun(phone, 0);
      const switches = switchesOf(c.letters);
      if (Object.values(switches).some(Boolean)) reads = await restart(phone, switches);
      try {
        const items = keyItems(c.keys);
        reads = await playByTaps(phone, items, reads, false);
        // The keys are used up: scripted play's final screen is the one at the key read
        // that found none; then the run ends as it does there, as when the keyboard goes.
        const screen = await screenText(phone);
        if (await phone.evaluate(() => zokPlayer.state === 'running')) {
          await phone.click('#stop');
          await phone.waitForFunction(() => zokPlayer.state === 'ended', {timeout: STEP_TIMEOUT_MS});
        }
        same(screen, expected.screen, 'the final screen');
        const key = await phone.evaluate(() => zokPlayer.questKey);
        const kept = await storedFiles(phone, key);
        const written = fs.readdirSync(expected.work).filter((f) => /\.(qsv|\d{3})$/.test(f) && !files[f]);
        for (const name of written) {
          if (name.endsWith('.qsv')) sameBytes(kept[name], expected.read(name), name);
          else same(logWithoutTimes(kept[name] || []), logWithoutTimes(expected.read(name)), name);
        }
        played.push(c.name);
      } catch (e) {
        throw new Error(`case ${c.name}: ${e.message}`);
      } finally {
        await setSwitches(phone, switchOff());
      }
    }
    console.log(`# corpus: ${played.length} cases played in the reading view: ${played.join(' ')}`);
  });

  await check('first key', async () => {
    const times = [];
    for (let i = 0; i < 3; ++i) {
      const fresh = await browser.newPage();
      await fresh.setViewport(i % 2 ? PHONE : DESKTOP);
      await fresh.goto(`${base}/?seed=7`);
      await nextRun(fresh, 0);
      times.push(await fresh.evaluate(() => zokPlayer.firstKeyReadMs));
      await fresh.close();
    }
    times.sort((a, b) => a - b);
    console.log(`# first key read after opening the page: ${times.map((t) => t.toFixed(0)).join(', ')} ms (median ${times[1].toFixed(0)} ms)`);
  });

  if (pageErrors.length) throw new Error(`the page reported errors: ${pageErrors.join('; ')}`);
  return 0;
}

function switchOff() { return {a: false, c: false, d: false, l: false, nocp: false, r: false}; }

runToEnd(async (session) => {
  let status = 1;
  try {
    status = await main(session);
  } catch (e) {
    if (!(e instanceof Failed)) {
      console.log(`the browser test could not go on: ${e && e.stack ? e.stack : e}`);
      results.push(['setup', e]);
    }
  } finally {
    for (const dir of nativeDirs) fs.rmSync(dir, {recursive: true, force: true});
  }
  const failed = results.filter(([, e]) => e).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  return failed || status ? 1 : 0;
}, 840000);
