// The web player's page: it loads the program (zok.js and zok.wasm, the same engine as
// the terminal player), gives it quests in its in-memory files, shows its 80x25
// screen as rows of text, turns keyboard events and taps into the events that the
// program's web platform reads (src/platform/web/web_platform.cpp), and keeps each
// quest's saved game and game logs in the browser's IndexedDB.
'use strict';

(() => {
  const COLS = 80;
  const ROWS = 25;
  // The BIOS keyboard buffer holds 15 keys; more typed ahead are lost, as there.
  const TYPE_AHEAD = 15;
  // What a key read waits for, by the number the program gives (wait_code in
  // web_platform.cpp keeps the same order); the names are those of snapshots.
  const WAIT_NAMES = ['', 'menu', 'timed menu', 'page prompt', 'anykey', 'input',
                      'question', 'trace', 'help', 'scroll-back'];
  // Keys the program takes by name (page_input.cpp maps them); every key that types
  // one character is taken too. The browser's own use of them is prevented.
  const NAMED_KEYS = new Set([
    'Enter', 'Escape', 'Tab', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
    'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
  ]);
  const QUEST_EXTENSIONS = /\.(qst|qs1|qs2)$/i;
  const DEFAULT_QUEST = 'quests/quest.qst';
  const LINE_HEIGHT = 1.17;  // as #screen's line-height in player.css

  const $ = (id) => document.getElementById(id);
  const screenEl = $('screen');
  const statusEl = $('status');
  const messagesEl = $('messages');

  let zok = null;        // the program's module
  let state = 'loading'; // loading, running, ended, error
  let running = null;    // the promise of the run in progress
  let exitStatus = null;
  let current = null;    // the quest being played (see start)
  let localCount = 0;    // folders made for quests opened from the player's files
  let runs = 0;          // runs started since the page was loaded
  let aborted = false;   // the program stopped for good (memory, an internal error)

  // ---- Messages -------------------------------------------------------------

  function say(text) {
    const p = document.createElement('p');
    p.textContent = text;
    messagesEl.append(p);
  }

  function setStatus(text) { statusEl.textContent = text; }

  // ---- The screen -------------------------------------------------------------

  // Draws the program's screen: a row of spans per screen row, one span for each
  // run of cells in the same attribute (and one for the cell under a shown cursor),
  // so that the text can be selected, copied and read aloud. Only rows that changed
  // are rebuilt.
  class Screen {
    constructor(el) {
      this.el = el;
      this.rows = [];
      this.cells = new Uint32Array(COLS * ROWS).fill(0x70020);  // blanks in attribute 7
      this.cursor = null;  // [col, row] of a shown cursor
      for (let r = 1; r <= ROWS; ++r) {
        const row = document.createElement('div');
        row.className = 'row';
        row.id = 'row-' + r;
        row.dataset.row = r;
        el.append(row);
        this.rows.push(row);
        this.build(r);
      }
    }

    draw(cells, cursorCol, cursorRow, cursorShown, focusCol, focusRow) {
      const oldCursor = this.cursor;
      this.cursor = cursorShown ? [cursorCol, cursorRow] : null;
      for (let r = 1; r <= ROWS; ++r) {
        let changed = (oldCursor && oldCursor[1] === r) || (this.cursor && this.cursor[1] === r);
        const base = (r - 1) * COLS;
        for (let c = 0; c < COLS && !changed; ++c) changed = cells[base + c] !== this.cells[base + c];
        if (!changed) continue;
        this.cells.set(cells.subarray(base, base + COLS), base);
        this.build(r);
      }
      if (focusRow) {
        this.el.setAttribute('aria-activedescendant', 'row-' + focusRow);
      } else {
        this.el.removeAttribute('aria-activedescendant');
      }
    }

    build(r) {
      const row = this.rows[r - 1];
      const base = (r - 1) * COLS;
      const cursorCol = this.cursor && this.cursor[1] === r ? this.cursor[0] : 0;
      const spans = [];
      let c = 0;
      while (c < COLS) {
        const attr = this.cells[base + c] >>> 16;
        let end = c + 1;
        if (c + 1 !== cursorCol) {
          while (end < COLS && this.cells[base + end] >>> 16 === attr && end + 1 !== cursorCol) ++end;
        }
        let text = '';
        for (let i = c; i < end; ++i) text += String.fromCharCode(this.cells[base + i] & 0xffff);
        const span = document.createElement('span');
        span.className = 'f' + (attr & 15) + ' b' + ((attr >> 4) & 7) +
                         (attr & 0x80 ? ' k' : '') + (c + 1 === cursorCol ? ' cur' : '');
        span.textContent = text;
        spans.push(span);
        c = end;
      }
      row.replaceChildren(...spans);
    }

    // The screen as scripted play's final screen shows it: rows 1 to the last that
    // is not blank, blanks at the end of each row removed.
    text() {
      const lines = [];
      for (let r = 0; r < ROWS; ++r) {
        let line = '';
        for (let c = 0; c < COLS; ++c) line += String.fromCharCode(this.cells[r * COLS + c] & 0xffff);
        lines.push(line.replace(/ +$/, ''));
      }
      while (lines.length && lines[lines.length - 1] === '') lines.pop();
      return lines.map((l) => l + '\n').join('');
    }
  }

  const screen = new Screen(screenEl);

  // The screen keeps its shape and takes as much of the window as it can.
  let charWidth = 0.6;  // of the font size; measured once the font is there
  function measureFont() {
    const probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font-size:100px;' +
                          'font-family:' + getComputedStyle(screenEl).fontFamily;
    probe.textContent = '─'.repeat(COLS);
    document.body.append(probe);
    const width = probe.getBoundingClientRect().width;
    probe.remove();
    if (width > 0) charWidth = width / (100 * COLS);
  }
  function fit() {
    const padding = 0.8;  // em, the screen's own padding on both sides
    const used = $('bar').offsetHeight + statusEl.offsetHeight + $('keybar').offsetHeight + 28;
    const width = document.documentElement.clientWidth - 12;
    const height = window.innerHeight - used;
    const size = Math.max(6, Math.min(width / (COLS * charWidth + padding),
                                      height / (ROWS * LINE_HEIGHT + 0.6)));
    screenEl.style.fontSize = size.toFixed(2) + 'px';
  }

  // ---- The page's side of the program (Module.zokPage) ------------------------

  const page = {
    queue: [],
    stopRequested: false,
    wake: null,
    waitingKind: 0,
    keyReads: 0,

    // Called by the program: the screen's cells (code point | attribute << 16).
    present(cells, cursorCol, cursorRow, cursorShown, focusCol, focusRow) {
      screen.draw(cells, cursorCol, cursorRow, cursorShown, focusCol, focusRow);
    },

    // Resolves when an event is queued (with wakeOnEvent), the run is ended or
    // timeoutMs has passed (negative: no limit).
    wait(timeoutMs, wakeOnEvent) {
      return new Promise((resolve) => {
        if (this.stopRequested || (wakeOnEvent && this.queue.length)) {
          resolve();
          return;
        }
        let timer = 0;
        const done = () => {
          clearTimeout(timer);
          this.wake = null;
          resolve();
        };
        if (timeoutMs >= 0) timer = setTimeout(done, timeoutMs);
        this.wake = {done, onEvent: wakeOnEvent};
      });
    },

    // The next key ({code, key, shift}) or tap ({tap, col, row}), or null.
    takeEvent() { return this.queue.shift() || null; },

    stopped() { return this.stopRequested; },

    // The program waits for a key (kind > 0) or runs on (0).
    waiting(kind) {
      this.waitingKind = kind;
      if (kind) {
        ++this.keyReads;
        saveGameFiles();
      }
      showRunStatus();
    },

    report(bytes) { say(new TextDecoder().decode(bytes)); },

    // Fetches a file of the page's site into the in-memory files when `path` lies
    // below /site/ there; true when it is there now.
    async fetchSiteFile(path) {
      const full = zok.PATH.normalize(path.startsWith('/') ? path : zok.FS.cwd() + '/' + path);
      if (!full.startsWith('/site/')) return false;
      const relative = full.slice('/site/'.length);
      if (siteMisses.has(relative)) return false;
      let response;
      try {
        response = await fetch(new URL(relative, document.baseURI));
      } catch (e) {
        say(`${relative} could not be fetched from this site: ${e.message}.`);
        siteMisses.add(relative);
        return false;
      }
      if (!response.ok) {
        siteMisses.add(relative);
        return false;
      }
      writeFile(full, new Uint8Array(await response.arrayBuffer()));
      return true;
    },

    push(event) {
      if (this.queue.length >= TYPE_AHEAD) return;
      this.queue.push(event);
      if (this.wake && this.wake.onEvent) this.wake.done();
    },

    stop() {
      this.stopRequested = true;
      if (this.wake) this.wake.done();
    },

    reset() {
      this.queue = [];
      this.stopRequested = false;
      this.waitingKind = 0;
      this.keyReads = 0;
    },
  };
  const siteMisses = new Set();

  function showRunStatus() {
    if (state !== 'running') return;
    const kind = WAIT_NAMES[page.waitingKind];
    setStatus(kind ? `${current.label} — waiting for a key (${kind})` : `${current.label} — running`);
  }

  // ---- Keys and taps ------------------------------------------------------------

  document.addEventListener('keydown', (e) => {
    if (e.target instanceof Element && e.target.closest('#bar, #panel, #keybar')) return;
    if (e.isComposing) return;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    // Ctrl, Alt and Meta combinations stay the browser's (copy, reload, ...).
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return;
    if (!NAMED_KEYS.has(e.key) && [...e.key].length !== 1) return;
    e.preventDefault();
    if (state === 'running') {
      page.push({code: e.code, key: e.key, shift: e.shiftKey});
    } else if (state === 'ended' && e.key === 'Enter' && current) {
      messagesEl.replaceChildren();
      start(current);
    }
  });

  // A click or tap on a button's row chooses that button; one that ends a selection
  // of text is left to the selection.
  screenEl.addEventListener('click', (e) => {
    screenEl.focus();
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed) return;
    const row = e.target instanceof Element && e.target.closest('.row');
    if (!row || state !== 'running') return;
    const box = row.getBoundingClientRect();
    const col = Math.min(COLS, Math.max(1, Math.floor((e.clientX - box.left) / (box.width / COLS)) + 1));
    page.push({tap: true, col, row: Number(row.dataset.row)});
  });

  for (const button of $('keybar').querySelectorAll('button')) {
    button.addEventListener('click', () => {
      if (state === 'running') {
        page.push({code: button.dataset.code || button.dataset.key, key: button.dataset.key, shift: false});
      }
    });
  }

  // ---- Saved games and logs in IndexedDB ------------------------------------

  // One record per quest (by its key): {files: {name: bytes}}, the saved game and
  // game logs that its games wrote beside it.
  const storage = {
    db: null,
    async open() {
      try {
        this.db = await new Promise((resolve, reject) => {
          const request = indexedDB.open('zok_dos', 1);
          request.onupgradeneeded = () => request.result.createObjectStore('games');
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      } catch (e) {
        say('Saved games are kept only until this page is closed: the browser does not let ' +
            `the page store them (${e && e.message ? e.message : e}).`);
      }
    },
    request(mode, action) {
      if (!this.db) return Promise.resolve(null);
      return new Promise((resolve, reject) => {
        const request = action(this.db.transaction('games', mode).objectStore('games'));
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    },
    async get(key) { return (await this.request('readonly', (s) => s.get(key))) || {files: {}}; },
    put(key, record) { return this.request('readwrite', (s) => s.put(record, key)); },
  };

  function isGameFile(name) {
    if (!current) return false;
    if (name === current.saveName) return true;
    const digits = name.slice(current.logPrefix.length);
    return name.startsWith(current.logPrefix) && /^[0-9]{3}$/.test(digits);
  }

  function gameFileNames() {
    if (!current) return [];
    try {
      return zok.FS.readdir(current.dir).filter(isGameFile).sort();
    } catch (e) {
      return [];
    }
  }

  // Saves the quest's game files to the browser when they changed since the last
  // time; runs at every key read and when a game ends. One save at a time.
  let saving = Promise.resolve();
  function saveGameFiles() {
    const quest = current;
    saving = saving.then(async () => {
      if (!quest || quest !== current) return;
      const stamps = {};
      let changed = false;
      const names = gameFileNames();
      for (const name of names) {
        const stat = zok.FS.stat(quest.dir + '/' + name);
        stamps[name] = stat.mtime.getTime() + ':' + stat.size;
        if (quest.stamps[name] !== stamps[name]) changed = true;
      }
      if (Object.keys(quest.stamps).length !== names.length) changed = true;
      if (!changed) return;
      const record = {files: {}};
      for (const name of names) record.files[name] = zok.FS.readFile(quest.dir + '/' + name);
      quest.stamps = stamps;
      showGameFiles();
      try {
        await storage.put(quest.key, record);
      } catch (e) {
        say(`The saved game and logs could not be stored in this browser: ${e && e.message ? e.message : e}.`);
      }
    });
    return saving;
  }

  // Puts the quest's stored game files beside it, in place of any there.
  async function restoreGameFiles(quest) {
    for (const name of gameFileNames()) zok.FS.unlink(quest.dir + '/' + name);
    let record = {files: {}};
    try {
      record = await storage.get(quest.key);
    } catch (e) {
      say(`The saved game and logs of this quest could not be read from the browser: ${e.message}.`);
    }
    for (const [name, bytes] of Object.entries(record.files)) writeFile(quest.dir + '/' + name, bytes);
    quest.stamps = {};
    for (const name of gameFileNames()) {
      const stat = zok.FS.stat(quest.dir + '/' + name);
      quest.stamps[name] = stat.mtime.getTime() + ':' + stat.size;
    }
  }

  function showGameFiles() {
    const list = $('file-list');
    list.replaceChildren();
    const names = gameFileNames();
    if (!names.length) {
      const li = document.createElement('li');
      li.className = 'none';
      li.textContent = 'None yet: a saved game appears here when the quest saves one.';
      list.append(li);
    }
    for (const name of names) {
      const li = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = name;
      link.title = 'Download ' + name;
      link.addEventListener('click', (e) => {
        e.preventDefault();
        download(name, zok.FS.readFile(current.dir + '/' + name));
      });
      const size = zok.FS.stat(current.dir + '/' + name).size;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Delete';
      remove.addEventListener('click', () => {
        zok.FS.unlink(current.dir + '/' + name);
        saveGameFiles();
        showGameFiles();
      });
      li.append(link, ` (${size} bytes) `, remove);
      list.append(li);
    }
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // A saved game (.qsv) or a game log (.000 to .999) from the player's files becomes
  // this quest's own, under the name the quest's games use.
  $('upload').addEventListener('change', async (e) => {
    const files = [...e.target.files];
    e.target.value = '';
    if (!current) return;
    for (const file of files) {
      let name = null;
      if (/\.qsv$/i.test(file.name)) {
        name = current.saveName;
      } else if (/\.[0-9]{3}$/.test(file.name)) {
        name = current.logPrefix + file.name.slice(-3);
      }
      if (!name) {
        say(`${file.name} is neither a saved game (.qsv) nor a game log (.000 to .999), so it was not added.`);
        continue;
      }
      writeFile(current.dir + '/' + name, new Uint8Array(await file.arrayBuffer()));
    }
    await saveGameFiles();
    showGameFiles();
  });

  // ---- Quests ----------------------------------------------------------------

  function writeFile(path, bytes) {
    const dir = path.slice(0, path.lastIndexOf('/'));
    if (dir) zok.FS.mkdirTree(dir);
    zok.FS.writeFile(path, bytes);
  }

  function options() {
    const letters = [];
    for (const box of document.querySelectorAll('#switches input')) {
      if (box.checked) letters.push('-' + box.dataset.option);
    }
    return letters;
  }

  function seedArgument() {
    const seed = new URLSearchParams(location.search).get('seed');
    if (seed === null) return [];
    if (!/^[0-9]{1,10}$/.test(seed) || Number(seed) > 4294967295) {
      say(`?seed=${seed} is not a whole number from 0 to 4294967295, so the game is not repeatable.`);
      return [];
    }
    return ['--seed=' + seed];
  }

  // Plays a quest: {key (for the stored game files), dir (its folder in the
  // in-memory files), file (its name there), label (as shown)}. A run in progress
  // ends first. Starts follow one another: the program runs one quest at a time.
  let starting = Promise.resolve();
  function start(quest) {
    starting = starting.then(() => launch(quest)).catch((e) => {
      say(`The quest could not be started: ${e && e.message ? e.message : e}.`);
    });
    return starting;
  }

  async function launch(quest) {
    await stopRun();
    if (aborted) {
      say('The player stopped earlier: reload the page to play again.');
      return;
    }
    current = quest;
    const names = zok.ccall('zok_web_game_files', 'number', ['string'], [quest.file]);
    [quest.saveName, quest.logPrefix] = zok.UTF8ToString(names).split('\n');
    zok._free(names);
    zok.FS.chdir(quest.dir);
    await restoreGameFiles(quest);
    showGameFiles();
    $('quest-name').textContent = quest.label;
    document.title = quest.label + ' — zok_dos';
    const args = [...seedArgument(), ...options(), quest.file];
    page.reset();
    ++runs;
    state = 'running';
    exitStatus = null;
    showRunStatus();
    screenEl.focus();
    const run = zok.ccall('zok_web_run', 'number', ['string'], [args.join('\n')], {async: true});
    running = run;
    run.then((status) => finished(quest, status), (e) => {
      running = null;
      state = 'error';
      say(`The player stopped with an error: ${e && e.message ? e.message : e}. Reload the page to play again.`);
      setStatus('The player stopped.');
    });
  }

  async function finished(quest, status) {
    running = null;
    if (state !== 'running') return;  // the program stopped with an error
    exitStatus = status;
    state = 'ended';
    await saveGameFiles();
    if (quest === current) showGameFiles();
    if (status === 1) {
      setStatus('The quest could not be loaded.');
    } else if (status !== 0) {
      setStatus(`The player ended with exit status ${status}.`);
    } else {
      setStatus('The game has ended. Press Enter or Restart to play again.');
    }
  }

  // Ends the run in progress, as closing the terminal would, and waits for its end.
  async function stopRun() {
    if (!running || aborted) return;
    page.stop();
    await running;
  }

  function safeSitePath(path) {
    return !/^[a-z][a-z0-9+.-]*:/i.test(path) && !path.startsWith('/') && !path.startsWith('\\') &&
           !path.split(/[/\\]/).includes('..');
  }

  // A quest from the page's own site (`?quest=PATH`, or the bundled one). Its
  // includes are fetched from the site as the program reads them.
  async function playSiteQuest(path) {
    messagesEl.replaceChildren();
    if (!safeSitePath(path)) {
      say(`?quest=${path} is not a path on this site; give one such as ${DEFAULT_QUEST}.`);
      state = 'error';
      setStatus('No quest to play.');
      return;
    }
    setStatus(`Loading ${path}…`);
    let response;
    try {
      response = await fetch(new URL(path, document.baseURI));
    } catch (e) {
      say(`The quest ${path} could not be loaded from this site: ${e.message}.`);
      state = 'error';
      setStatus('No quest to play.');
      return;
    }
    if (!response.ok) {
      say(`The quest ${path} could not be loaded from this site: the server answered ` +
          `${response.status} ${response.statusText}.`.replace(/ \.$/, '.'));
      state = 'error';
      setStatus('No quest to play.');
      return;
    }
    const full = zok.PATH.normalize('/site/' + path);
    writeFile(full, new Uint8Array(await response.arrayBuffer()));
    const slash = full.lastIndexOf('/');
    await start({key: 'site:' + path, dir: full.slice(0, slash), file: full.slice(slash + 1), label: path});
  }

  // Quests from the player's own files: [{path (relative, folders with /), file}].
  async function playLocalFiles(entries) {
    if (!entries.length) return;
    await stopRun();
    messagesEl.replaceChildren();
    const root = '/local/' + ++localCount;
    for (const {path, file} of entries) {
      try {
        writeFile(root + '/' + path, new Uint8Array(await file.arrayBuffer()));
      } catch (e) {
        say(`${path} could not be read: ${e.message}.`);
      }
    }
    const quests = entries.map((e) => e.path).filter((p) => QUEST_EXTENSIONS.test(p))
      .sort((a, b) => a.split('/').length - b.split('/').length || a.localeCompare(b));
    const choice = $('quest-choice');
    choice.replaceChildren();
    $('quest-choice-row').hidden = quests.length < 2;
    if (!quests.length) {
      say('None of these files is a quest: a quest file ends in .qst, .qs1 or .qs2.');
      return;
    }
    for (const path of quests) choice.append(new Option(path, path));
    choice.onchange = () => playLocalQuest(root, choice.value);
    await playLocalQuest(root, quests[0]);
  }

  function playLocalQuest(root, path) {
    // A scrambled quest needs option c; it is switched on for it (and can be switched off).
    if (/\.qs1$/i.test(path)) document.querySelector('#switches input[data-option="c"]').checked = true;
    const full = root + '/' + path;
    const slash = full.lastIndexOf('/');
    return start({key: 'local:' + path, dir: full.slice(0, slash), file: full.slice(slash + 1), label: path});
  }

  function filesFromInput(input) {
    return [...input.files].map((file) => ({path: file.webkitRelativePath || file.name, file}));
  }

  $('open-files').addEventListener('change', (e) => {
    const entries = filesFromInput(e.target);
    e.target.value = '';
    playLocalFiles(entries);
  });
  $('open-folder').addEventListener('change', (e) => {
    const entries = filesFromInput(e.target);
    e.target.value = '';
    playLocalFiles(entries);
  });

  // Files and folders dropped on the page.
  async function droppedEntries(items) {
    const entries = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        entries.push({path: prefix + entry.name, file});
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
          if (!batch.length) break;
          for (const child of batch) await walk(child, prefix + entry.name + '/');
        }
      }
    };
    const roots = [...items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    for (const entry of roots) await walk(entry, '');
    return entries;
  }
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    let entries = [];
    try {
      entries = e.dataTransfer.items ? await droppedEntries(e.dataTransfer.items)
                                     : [...e.dataTransfer.files].map((file) => ({path: file.name, file}));
    } catch (err) {
      say(`The dropped files could not be read: ${err.message}.`);
      return;
    }
    playLocalFiles(entries);
  });

  $('restart').addEventListener('click', () => {
    if (!current) return;
    messagesEl.replaceChildren();
    start(current);
  });
  $('stop').addEventListener('click', () => page.stop());

  // ---- Start-up ---------------------------------------------------------------

  // What tests and the curious can read: the state, the runs started, what the
  // program waits for, the key reads of this run, the exit status of the last run and
  // the screen as text.
  window.zokPlayer = {
    get state() { return state; },
    get runs() { return runs; },
    get waiting() { return WAIT_NAMES[page.waitingKind]; },
    get keyReads() { return page.keyReads; },
    get exitStatus() { return exitStatus; },
    screenText: () => screen.text(),
  };

  async function boot() {
    window.addEventListener('resize', fit);
    fit();
    if (location.protocol === 'file:') {
      say('This page was opened as a file, and browsers do not run its WebAssembly from there. ' +
          'Serve its folder instead (make web-serve, then http://localhost:8000/).');
    }
    if (typeof createZok !== 'function') {
      say('The player program (zok.js) could not be loaded, so nothing can be played. ' +
          'Check that zok.js and zok.wasm are beside this page.');
      state = 'error';
      setStatus('The player could not start.');
      return;
    }
    try {
      zok = await createZok({
        zokPage: page,
        print: () => {},
        printErr: (line) => say(line),
        onAbort: (what) => {
          aborted = true;
          say(`The player stopped: it ran out of memory or met an internal error (${what}). ` +
              'Reload the page to play again.');
          state = 'error';
          setStatus('The player stopped.');
        },
      });
    } catch (e) {
      say(`The player could not start: ${e && e.message ? e.message : e}.`);
      state = 'error';
      setStatus('The player could not start.');
      return;
    }
    try {
      await document.fonts.load('16px ZokMono');
    } catch (e) {
      // the fallback monospace font serves
    }
    measureFont();
    fit();
    await storage.open();
    const quest = new URLSearchParams(location.search).get('quest');
    await playSiteQuest(quest === null ? DEFAULT_QUEST : quest);
  }

  boot();
})();
