// The web player's page: it loads the program (zok.js and zok.wasm, the same engine as
// the terminal player), gives it quests in its in-memory files, shows its 80x25
// screen as rows of text or, in the reading view, as flowing text with real buttons,
// turns keyboard events, taps and the reading view's buttons into the events that the
// program's web platform reads (src/platform/web/web_platform.cpp), announces new text
// to screen readers, and keeps each quest's saved game and game logs in the browser's
// IndexedDB.
'use strict';

(() => {
  performance.mark('zok:script');
  const COLS = 80;
  const ROWS = 25;
  // The BIOS keyboard buffer holds 15 keys; more typed ahead are lost, as there.
  const TYPE_AHEAD = 15;
  // What a key read waits for, by the number the program gives (wait_code in
  // web_platform.cpp keeps the same order); the names are those of snapshots.
  const WAIT_NAMES = ['', 'menu', 'timed menu', 'page prompt', 'anykey', 'input',
                      'question', 'trace', 'help', 'scroll-back'];
  // The same, as the status line says them.
  const WAIT_WORDS = {
    'menu': 'меню', 'timed menu': 'меню со временем', 'page prompt': '[дальше]',
    'anykey': 'любая клавиша', 'input': 'ввод строки', 'question': 'вопрос после игры',
    'trace': 'трассировка', 'help': 'список клавиш', 'scroll-back': 'прежние строки',
  };
  // Keys the program takes by name (page_input.cpp maps them); every key that types
  // one character is taken too. The browser's own use of them is prevented. F6 is the
  // page's own: it leads from the screen to the page's controls and back.
  const NAMED_KEYS = new Set([
    'Enter', 'Escape', 'Tab', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
    'F1', 'F2', 'F3', 'F4', 'F5', 'F7', 'F8', 'F9', 'F10',
  ]);
  const LEAVE_KEY = 'F6';
  const QUEST_EXTENSIONS = /\.(qst|qs1|qs2)$/i;
  // Quests of the site are played from this folder beside the page, and from nowhere
  // else: `?quest=` and every file a site quest includes must lie below it.
  const QUEST_FOLDER = 'quests/';
  const DEFAULT_QUEST = 'quests/quest.qst';
  const LINE_HEIGHT = 1.17;  // as #screen's line-height in player.css
  // Screens narrower than this show the reading view unless the player chose the grid:
  // the grid's text would be smaller than 14 px there.
  const NARROW = '(max-width: 699px)';
  const VIEW_SETTING = 'zok_dos.view';

  const $ = (id) => document.getElementById(id);
  const screenEl = $('screen');
  const readerEl = $('reader');
  const statusEl = $('status');
  const messagesEl = $('messages');
  const announceEl = $('announce');

  let zok = null;        // the program's module
  let state = 'loading'; // loading, running, ended, error
  let running = null;    // the promise of the run in progress
  let exitStatus = null;
  let current = null;    // the quest being played (see start)
  let localCount = 0;    // folders made for quests opened from the player's files
  let runs = 0;          // runs started since the page was loaded
  let aborted = false;   // the program stopped for good (memory, an internal error)
  let firstKeyReadMs = null;  // when the first key read came, since the page opened
  let quietErrors = false;    // the error output is not shown (files being looked at)

  // ---- Messages -------------------------------------------------------------

  function say(text) {
    if (quietErrors) return;
    const p = document.createElement('p');
    p.textContent = text;
    messagesEl.append(p);
  }

  function setStatus(text) { statusEl.textContent = text; }

  function errorText(e) { return e && e.message ? e.message : String(e); }

  // "1 байт", "2 байта", "5 байт".
  function bytesText(n) {
    const last = n % 10;
    const lastTwo = n % 100;
    const word = last === 1 && lastTwo !== 11 ? 'байт'
               : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? 'байта' : 'байт';
    return `${n} ${word}`;
  }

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
      this.cursorAt = [1, 1];  // where the cursor stands, shown or not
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
      this.cursorAt = [cursorCol, cursorRow];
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

    // Row r (1-25) as text, blanks at its end removed.
    rowText(r) { return rowOfCells(this.cells, (r - 1) * COLS); }

    rowsText() {
      const rows = [];
      for (let r = 1; r <= ROWS; ++r) rows.push(this.rowText(r));
      return rows;
    }

    // The screen as scripted play's final screen shows it: rows 1 to the last that
    // is not blank, blanks at the end of each row removed.
    text() {
      const lines = this.rowsText();
      while (lines.length && lines[lines.length - 1] === '') lines.pop();
      return lines.map((l) => l + '\n').join('');
    }
  }

  function rowOfCells(cells, base) {
    let line = '';
    for (let c = 0; c < COLS; ++c) line += String.fromCharCode(cells[base + c] & 0xffff);
    return line.replace(/ +$/, '');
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
    if (view !== 'grid') return;
    const padding = 0.8;  // em, the screen's own padding on both sides
    const used = $('bar').offsetHeight + statusEl.offsetHeight + $('keybar').offsetHeight +
                 $('screen-keys').offsetHeight + 28;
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
    menu: {buttons: [], highlighted: 0},  // the menu of the key read (see menuButton)
    nextMenu: null,

    // Called by the program: the screen's cells (code point | attribute << 16).
    present(cells, cursorCol, cursorRow, cursorShown, focusCol, focusRow) {
      screen.draw(cells, cursorCol, cursorRow, cursorShown, focusCol, focusRow);
      if (view === 'reader') reader.schedule();
    },

    // Called by the program before a key read: its menu (no buttons for a read that
    // is no menu), then each button in order.
    menuBegin(count, highlighted) { this.nextMenu = {buttons: [], highlighted}; },
    menuButton(caption, row, first, last, phantom) {
      this.nextMenu.buttons.push({caption, row, first, last, phantom});
    },

    // Called by the program before a key read: the rows that scrolled off the top
    // since the last one.
    scrolled(cells) {
      for (let base = 0; base < cells.length; base += COLS) announcer.scrolled.push(rowOfCells(cells, base));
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

    // The next event, or null: a key {code, key, shift}, a tap on the screen {tap,
    // col, row}, a button of the reading view {choose: index}, a line of its field
    // {line}.
    takeEvent() { return this.queue.shift() || null; },

    stopped() { return this.stopRequested; },

    // What the program waits for (0: it runs).
    waiting(kind) {
      this.waitingKind = kind;
      if (kind) {
        if (firstKeyReadMs === null) {
          firstKeyReadMs = performance.now();
          performance.mark('zok:first-key-read');
        }
        this.menu = this.nextMenu || {buttons: [], highlighted: 0};
        this.nextMenu = null;
        ++this.keyReads;
        saveGameFiles();
        announcer.atRead();
        if (view === 'reader') reader.render(true);
      }
      showRunStatus();
    },

    report(bytes) { say(new TextDecoder().decode(bytes)); },

    // Fetches a file of the page's site into the in-memory files when `path` lies
    // below /site/ there and its address below the site's quest folder; true when it
    // is there now.
    async fetchSiteFile(path) {
      const full = zok.PATH.normalize(path.startsWith('/') ? path : zok.FS.cwd() + '/' + path);
      if (!full.startsWith('/site/')) return false;
      const relative = full.slice('/site/'.length);
      if (siteMisses.has(relative)) return false;
      const url = siteUrlOfFile(relative);
      if (!url) {
        siteMisses.add(relative);
        return false;
      }
      let response;
      try {
        response = await fetch(url);
      } catch (e) {
        say(`${relative}: не удалось получить с сайта (${errorText(e)}).`);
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

    // Called by the program for every file it has read.
    fileRead(path) {
      if (filesRead) filesRead.add(zok.PATH.normalize(path.startsWith('/') ? path : zok.FS.cwd() + '/' + path));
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
      this.menu = {buttons: [], highlighted: 0};
      this.nextMenu = null;
    },
  };
  const siteMisses = new Set();
  let filesRead = null;  // the files the program reads while a quest is looked at

  function waitName() { return WAIT_NAMES[page.waitingKind]; }
  function isMenuWait() { return page.waitingKind === 1 || page.waitingKind === 2; }

  function showRunStatus() {
    if (state !== 'running') return;
    const kind = waitName();
    setStatus(kind ? `${current.label} — ждёт: ${WAIT_WORDS[kind]}` : `${current.label} — идёт`);
  }

  // Sends a key as the keyboard would: {key, code} as the browser names them.
  function sendKey(key, code) {
    if (state === 'running') page.push({code: code === undefined ? key : code, key, shift: false});
  }

  // ---- New text for screen readers ---------------------------------------------

  // At every key read the text that is new since the last one is put in a polite live
  // region, once: the rows that scrolled off since then and the screen's rows, each
  // compared with the row that stood in its place (a row that scrolled off was row 1
  // of the screen before). The key help and the earlier rows are pages over the
  // screen: their text is announced, and the screen under them is not new afterwards.
  // In the reading view the menu's rows are its buttons and are not read as text.
  const announcer = {
    base: null,    // the screen's rows at the last key read outside the views
    scrolled: [],  // the rows that scrolled off since
    atRead() {
      const kind = waitName();
      const rows = screen.rowsText();
      let fresh = [];
      if (kind === 'help' || kind === 'scroll-back') {
        fresh = rows.filter((r) => r.trim());
        this.scrolled = [];
      } else {
        const skip = view === 'reader' ? controlRows() : new Set();
        const all = [...this.scrolled, ...rows];
        const before = this.base || [];
        all.forEach((row, i) => {
          const screenRow = i - this.scrolled.length + 1;
          if (!row.trim() || skip.has(screenRow)) return;
          if (i < before.length && before[i] === row) return;
          fresh.push(row);
        });
        this.base = rows;
        this.scrolled = [];
      }
      if (!fresh.length) return;
      announceEl.replaceChildren(...fresh.map((line) => {
        const p = document.createElement('p');
        p.textContent = line.trim();
        return p;
      }));
    },
    reset() {
      this.base = null;
      this.scrolled = [];
      announceEl.replaceChildren();
    },
  };

  // The screen rows that the reading view shows as controls: the menu's buttons, the
  // page prompt's, the question's, and the row of a line input (its field is named by
  // what the quest wrote there).
  function controlRows() {
    const rows = new Set();
    const cursorRow = screen.cursorAt[1];
    const kind = waitName();
    if (isMenuWait() && page.menu.buttons.length) {
      const shown = page.menu.buttons.filter((b) => b.row >= 1);
      const first = shown.length ? shown[0].row : cursorRow;
      for (let r = Math.max(1, first); r < cursorRow; ++r) rows.add(r);
    } else if (kind === 'page prompt' || kind === 'question' || kind === 'input') {
      rows.add(cursorRow);
    }
    return rows;
  }

  // ---- The reading view ---------------------------------------------------------

  // Rows of text that hold box drawing or block characters, or blanks lined up inside
  // them, keep their shape (monospaced, not joined, not wrapped).
  const SHAPED = /[\u2500-\u25ff]|\S {3,}\S/;
  // The console wraps a line at the last blank that fits in 79 columns: a row
  // continues on the next one when the next one's first word would not have fitted.
  function wrapsOn(row, next) {
    if (!row || !next || next.startsWith(' ') || SHAPED.test(row) || SHAPED.test(next)) return false;
    const word = next.split(' ')[0];
    return row.length + 1 + word.length >= COLS;
  }

  const reader = {
    pending: false,
    shownText: '',
    keysAtRead: new Set(),  // the paragraphs shown at the last key read
    // Draws the view at the next frame (the screen changes often while text comes).
    schedule() {
      if (this.pending) return;
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.render(false);
      });
    },

    // The screen's text as paragraphs: [{text, shaped}], joined where the console
    // wrapped, without the rows that are shown as controls.
    paragraphs() {
      const skip = state === 'running' && page.waitingKind ? controlRows() : new Set();
      const rows = [];
      const menu = isMenuWait() ? page.menu.buttons : [];
      for (let r = 1; r <= ROWS; ++r) {
        let text = screen.rowText(r);
        if (skip.has(r)) {
          // A single button may follow text on its row.
          const first = menu.find((b) => b.row === r);
          if (!first || first.first <= 1) continue;
          text = text.slice(0, first.first - 1).replace(/ +$/, '');
        }
        rows.push(text);
      }
      while (rows.length && !rows[0].trim()) rows.shift();
      while (rows.length && !rows[rows.length - 1].trim()) rows.pop();
      const paragraphs = [];
      let open = null;
      for (let i = 0; i < rows.length; ++i) {
        const row = rows[i];
        if (!row.trim()) {
          open = null;
          paragraphs.push({text: '', shaped: false});
          continue;
        }
        if (open && wrapsOn(rows[i - 1], row)) {
          open.text += ' ' + row;
          continue;
        }
        open = {text: row, shaped: SHAPED.test(row)};
        paragraphs.push(open);
      }
      return paragraphs;
    },

    render(atRead) {
      if (view !== 'reader') return;
      const paragraphs = this.paragraphs();
      const key = paragraphs.map((p) => (p.shaped ? '#' : '') + p.text).join('\n');
      if (key !== this.shownText) {
        this.shownText = key;
        const els = paragraphs.map((p) => {
          const el = document.createElement('p');
          if (!p.text) {
            el.className = 'gap';
          } else {
            if (p.shaped) el.className = 'shaped';
            el.textContent = p.text;
          }
          return el;
        });
        $('reader-text').replaceChildren(...els);
      }
      if (atRead || state !== 'running') {
        this.controls();
        // The first paragraph that came since the last key read is where the reader
        // goes on reading: it comes into view.
        const keys = key.split('\n');
        const at = keys.findIndex((k) => k && !this.keysAtRead.has(k));
        const el = at >= 0 ? $('reader-text').children[at] : null;
        if (el) {
          const box = el.getBoundingClientRect();
          if (box.top < 0 || box.top > window.innerHeight * 0.6) el.scrollIntoView({block: 'start'});
        }
        this.keysAtRead = new Set(keys);
      }
    },

    // The buttons for what the program waits for; focus follows the highlight when it
    // was in the view.
    controls() {
      const hadFocus = readerEl.contains(document.activeElement) || document.activeElement === document.body;
      const kind = state === 'running' ? waitName() : '';
      const menuEl = $('reader-menu');
      const choices = $('reader-choices');
      const keys = $('reader-keys');
      const line = $('reader-line');
      const items = [];
      // A button acts only at the key read it was made for: a second tap, or one
      // that comes while the program runs, would go to whatever reads next.
      const madeAt = page.keyReads;
      const live = () => state === 'running' && page.waitingKind !== 0 && page.keyReads === madeAt;
      if (isMenuWait() && state === 'running') {
        page.menu.buttons.forEach((b, i) => {
          const li = document.createElement('li');
          const button = document.createElement('button');
          button.type = 'button';
          button.dataset.index = i;
          if (i < 9) {
            const number = document.createElement('span');
            number.className = 'number';
            number.setAttribute('aria-hidden', 'true');
            number.textContent = String(i + 1);
            button.append(number);
          }
          button.append(b.caption.trim() || ' ');
          if (b.phantom) {
            button.disabled = true;
            const note = document.createElement('span');
            note.className = 'note';
            note.textContent = ' (нет такой локации)';
            button.append(note);
          }
          if (i === page.menu.highlighted) button.setAttribute('aria-current', 'true');
          button.addEventListener('click', () => {
            if (live() && isMenuWait()) page.push({choose: i});
          });
          li.append(button);
          items.push(li);
        });
      }
      menuEl.replaceChildren(...items);
      menuEl.hidden = !items.length;

      const choice = (text, onClick, title) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = text;
        if (title) b.title = title;
        b.addEventListener('click', onClick);
        return b;
      };
      const keyButton = (text, key, code, title) => {
        const b = choice(text, () => {
          if (live()) sendKey(key, code);
        }, title);
        b.dataset.key = key;
        return b;
      };
      const choiceList = [];
      const keyList = [];
      if (kind === 'page prompt' || kind === 'anykey' || kind === 'trace') {
        choiceList.push(keyButton('Дальше', 'Enter'));
      } else if (kind === 'question') {
        choiceList.push(keyButton('Начать с начала', 'b', 'KeyB', 'Клавиша b'),
                        keyButton('Загрузить игру', 'r', 'KeyR', 'Клавиша r'),
                        keyButton('Выйти', 'Escape', 'Escape', 'Любая другая клавиша'));
      } else if (kind === 'help') {
        choiceList.push(keyButton('Вернуться к игре', 'Escape'));
      } else if (kind === 'scroll-back') {
        choiceList.push(keyButton('Раньше', 'PageUp', 'PageUp', 'PgUp'),
                        keyButton('Позже', 'PageDown', 'PageDown', 'PgDn'),
                        keyButton('Вернуться к игре', 'Escape'));
      } else if (!kind && state === 'ended' && exitStatus === 0 && current) {
        choiceList.push(choice('Начать с начала', () => restartAfterGame(false), 'Клавиша b'),
                        choice('Загрузить игру', () => restartAfterGame(true), 'Клавиша r'));
      }
      if (isMenuWait()) {
        keyList.push(keyButton('Вещи', 'i', 'KeyI', 'Клавиша i'),
                     keyButton('Использовать вещь', 'u', 'KeyU', 'Клавиша u'),
                     keyButton('Прежние строки', 'PageUp', 'PageUp', 'PgUp'),
                     keyButton('Список клавиш', 'F1', 'F1', 'F1'),
                     keyButton('Конец игры', 'Escape', 'Escape', 'Esc'));
      } else if (kind === 'page prompt' || kind === 'question') {
        keyList.push(keyButton('Прежние строки', 'PageUp', 'PageUp', 'PgUp'),
                     keyButton('Список клавиш', 'F1', 'F1', 'F1'));
      }
      choices.replaceChildren(...choiceList);
      choices.hidden = !choiceList.length;
      keys.replaceChildren(...keyList);
      keys.hidden = !keyList.length;

      const field = $('reader-line-field');
      const wasInput = !line.hidden;
      line.hidden = kind !== 'input';
      if (kind === 'input') {
        // The line input ends at the last column of the screen.
        field.maxLength = Math.max(0, COLS - screen.cursorAt[0]);
        if (!wasInput) {
          field.value = '';
          // The field is named by what the quest wrote before it on its row.
          const asked = screen.rowText(screen.cursorAt[1]).slice(0, screen.cursorAt[0] - 1).trim();
          $('reader-line-label').textContent = asked || 'Ваш ответ';
        }
      }
      if (!hadFocus) return;
      let target = null;
      if (kind === 'input') target = field;
      if (!target && items.length) {
        target = menuEl.querySelector('[aria-current="true"]') || menuEl.querySelector('button:not([disabled])');
      }
      if (!target) target = choices.querySelector('button') || keys.querySelector('button');
      if (target && document.activeElement !== target) target.focus({preventScroll: true});
    },
  };

  $('reader-line').addEventListener('submit', (e) => {
    e.preventDefault();
    if (state === 'running' && waitName() === 'input' && page.queue.length === 0) {
      page.push({line: $('reader-line-field').value});
      $('reader-line-field').value = '';
    }
  });

  // ---- The two views --------------------------------------------------------------

  let view = 'grid';
  const narrow = window.matchMedia(NARROW);
  function chosenView() {
    try {
      const v = localStorage.getItem(VIEW_SETTING);
      if (v === 'grid' || v === 'reader') return v;
    } catch (e) {
      // no storage: the screen's width decides
    }
    return narrow.matches ? 'reader' : 'grid';
  }
  function setView(v) {
    const focusInGame = document.activeElement === screenEl || readerEl.contains(document.activeElement);
    view = v;
    document.body.classList.toggle('reading', v === 'reader');
    $('view').setAttribute('aria-pressed', String(v === 'reader'));
    screenEl.hidden = v === 'reader';
    readerEl.hidden = v !== 'reader';
    $('screen-keys').textContent = v === 'reader'
      ? 'Кнопки игры — обычные кнопки: Tab переходит между ними, Enter или нажатие выбирает; ' +
        'буквы, цифры и стрелки — клавиши игры, как в терминале. F6 — к кнопкам игры и обратно.'
      : 'Клавиши — как в терминале, F1 — их список. Экран забирает себе и Tab; ' +
        'F6 уводит с экрана к кнопкам страницы и возвращает обратно.';
    if (v === 'reader') {
      reader.shownText = '';
      reader.render(true);
    } else {
      fit();
    }
    if (focusInGame) focusGame();
  }
  $('view').addEventListener('click', () => {
    const v = view === 'reader' ? 'grid' : 'reader';
    try {
      localStorage.setItem(VIEW_SETTING, v);
    } catch (e) {
      // the choice holds until the page is closed
    }
    setView(v);
  });
  narrow.addEventListener('change', () => setView(chosenView()));

  // The game's place for the keyboard: the screen, or the reading view's highlighted
  // button (or its first control).
  function focusGame() {
    if (view === 'grid') {
      screenEl.focus();
      return;
    }
    const target = $('reader-menu').querySelector('[aria-current="true"]') ||
                   readerEl.querySelector('button:not([disabled]):not([hidden]), input:not([hidden])');
    if (target && target.offsetParent !== null) target.focus();
  }

  // The controls that Tab reaches, in order.
  function focusable() {
    return [...document.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
      .filter((el) => el.tabIndex >= 0 && !el.disabled && el.getClientRects().length > 0);
  }

  // F6 on the screen: to the page's next control (Shift+F6: the one before); F6 on the
  // page: back to the game.
  function leaveOrReturn(backward) {
    if (document.activeElement === screenEl) {
      const all = focusable();
      const at = all.indexOf(screenEl);
      const next = backward ? all[at - 1] || all[all.length - 1] : all[at + 1] || all[0];
      if (next) next.focus();
    } else {
      focusGame();
    }
  }

  // ---- Keys and taps ------------------------------------------------------------

  // Which keys go to the game: all on the screen; where no control has the focus, all
  // but Tab, which leads to the controls; on the page's buttons Enter, Space and Tab
  // are theirs (in the reading view the game's keys reach the game from its buttons
  // too); a text field, a list or a switch keeps every key.
  function keyForGame(e) {
    const t = e.target;
    if (t === screenEl) return true;
    if (e.key === 'Tab') return false;
    if (!(t instanceof Element) || t === document.body) return true;
    if (t.closest('input, select, textarea')) return false;
    if (e.key === 'Enter' || e.key === ' ') return false;
    return view === 'reader' && readerEl.contains(t);
  }

  document.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    // Ctrl, Alt and Meta combinations stay the browser's (copy, reload, ...).
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return;
    if (e.key === LEAVE_KEY) {
      e.preventDefault();
      leaveOrReturn(e.shiftKey);
      return;
    }
    if (!keyForGame(e)) return;
    if (!NAMED_KEYS.has(e.key) && [...e.key].length !== 1) return;
    e.preventDefault();
    if (state === 'running') {
      page.push({code: e.code, key: e.key, shift: e.shiftKey});
    } else if (state === 'ended' && current) {
      answerAfterRun(e);
    }
  });

  // After a run that the player left, the page answers what the question after a
  // game offered: B plays again, R restores the saved game (either case, either
  // layout); Enter starts again too.
  function answerAfterRun(e) {
    if (e.key === 'Enter' || e.code === 'KeyB' || /^[bBиИ]$/.test(e.key)) {
      restartAfterGame(false);
    } else if ((e.code === 'KeyR' || /^[rRкК]$/.test(e.key)) && exitStatus === 0) {
      restartAfterGame(true);
    }
  }

  function restartAfterGame(restore) {
    if (!current || state === 'running') return;
    messagesEl.replaceChildren();
    start(current, restore ? ['-r'] : []);
  }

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
        sendKey(button.dataset.key, button.dataset.code);
      } else if (state === 'ended' && current && (button.dataset.key === 'b' || button.dataset.key === 'r')) {
        restartAfterGame(button.dataset.key === 'r' && exitStatus === 0);
      }
    });
  }

  // ---- Saved games and logs in IndexedDB ------------------------------------

  // One record per quest (by its key, see start): {files: {name: bytes}}, the saved
  // game and game logs that its games wrote beside it.
  const storage = {
    db: null,
    async open() {
      try {
        this.db = await new Promise((resolve, reject) => {
          const request = indexedDB.open('zok_dos', 1);
          request.onupgradeneeded = () => request.result.createObjectStore('games');
          request.onsuccess = () => {
            // Another page that deletes or upgrades the store is not kept waiting.
            request.result.onversionchange = () => {
              request.result.close();
              this.db = null;
            };
            resolve(request.result);
          };
          request.onerror = () => reject(request.error);
        });
      } catch (e) {
        say('Сохранённые игры живут только до закрытия страницы: браузер не даёт ' +
            `странице хранить их (${errorText(e)}).`);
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
    // A record read ahead (prefetch), given to the first get of its key.
    early: null,
    prefetch(key) {
      this.early = {key, record: this.request('readonly', (s) => s.get(key))};
      this.early.record.catch(() => {});
    },
    async get(key) {
      if (this.early && this.early.key === key) {
        const {record} = this.early;
        this.early = null;
        return (await record) || null;
      }
      return (await this.request('readonly', (s) => s.get(key))) || null;
    },
    put(key, record) {
      if (this.early && this.early.key === key) this.early = null;
      return this.request('readwrite', (s) => s.put(record, key));
    },
  };

  function isGameFile(quest, name) {
    if (!quest) return false;
    if (name === quest.saveName) return true;
    const digits = name.slice(quest.logPrefix.length);
    return name.startsWith(quest.logPrefix) && /^[0-9]{3}$/.test(digits);
  }

  function gameFileNames(quest = current) {
    if (!quest) return [];
    try {
      return zok.FS.readdir(quest.dir).filter((name) => isGameFile(quest, name)).sort();
    } catch (e) {
      return [];
    }
  }

  function stampsOf(quest) {
    const stamps = {};
    for (const name of gameFileNames(quest)) {
      const stat = zok.FS.stat(quest.dir + '/' + name);
      stamps[name] = stat.mtime.getTime() + ':' + stat.size;
    }
    return stamps;
  }

  // Saves the quest's game files to the browser when they changed since the last
  // time; runs at every key read and when a game ends. One save at a time.
  let saving = Promise.resolve();
  function saveGameFiles() {
    const quest = current;
    saving = saving.then(async () => {
      if (!quest || quest !== current || quest.away) return;
      const stamps = stampsOf(quest);
      const names = Object.keys(stamps);
      const changed = names.length !== Object.keys(quest.stamps).length ||
                      names.some((name) => quest.stamps[name] !== stamps[name]);
      if (!changed) return;
      const record = {files: {}};
      for (const name of names) record.files[name] = zok.FS.readFile(quest.dir + '/' + name);
      quest.stamps = stamps;
      showGameFiles();
      try {
        await storage.put(quest.key, record);
      } catch (e) {
        say(`Сохранённую игру и протоколы не удалось записать в браузер: ${errorText(e)}.`);
      }
    });
    return saving;
  }

  // Puts the quest's stored game files beside it, in place of any there.
  async function restoreGameFiles(quest) {
    for (const name of gameFileNames(quest)) zok.FS.unlink(quest.dir + '/' + name);
    let record = null;
    try {
      record = await storage.get(quest.key);
      // Saves kept under the address as it was written (before keys were the site's
      // paths) come along the first time.
      if (!record && quest.legacyKey) record = await storage.get(quest.legacyKey);
    } catch (e) {
      say(`Сохранённую игру и протоколы этого квеста не удалось прочитать из браузера: ${errorText(e)}.`);
    }
    for (const [name, bytes] of Object.entries((record || {files: {}}).files)) {
      if (isGameFile(quest, name)) writeFile(quest.dir + '/' + name, bytes);
    }
    quest.stamps = stampsOf(quest);
    quest.away = false;
  }

  // Takes a quest's game files out of the in-memory files once they are stored, so
  // that no other quest can read them (an include of another quest's saved game finds
  // nothing).
  async function putAwayGameFiles(quest) {
    if (!quest || quest.away) return;
    await saveGameFiles();
    for (const name of gameFileNames(quest)) zok.FS.unlink(quest.dir + '/' + name);
    quest.away = true;  // nothing of it is left to store until it is played again
  }

  function showGameFiles() {
    const list = $('file-list');
    list.replaceChildren();
    const names = gameFileNames();
    if (!names.length) {
      const li = document.createElement('li');
      li.className = 'none';
      li.textContent = 'Пока нет: сохранённая игра появится здесь, когда квест её запишет.';
      list.append(li);
    }
    for (const name of names) {
      const li = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = name;
      link.title = 'Скачать ' + name;
      link.addEventListener('click', (e) => {
        e.preventDefault();
        download(name, zok.FS.readFile(current.dir + '/' + name));
      });
      const size = zok.FS.stat(current.dir + '/' + name).size;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Удалить';
      remove.setAttribute('aria-label', 'Удалить ' + name);
      remove.addEventListener('click', () => {
        zok.FS.unlink(current.dir + '/' + name);
        saveGameFiles();
        showGameFiles();
      });
      li.append(link, ` (${bytesText(size)}) `, remove);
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
        say(`${file.name} — не сохранённая игра (.qsv) и не протокол (.000–.999), он не добавлен.`);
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
      say(`?seed=${seed} — не целое число от 0 до 4294967295, игра не повторяема.`);
      return [];
    }
    return ['--seed=' + seed];
  }

  // Runs the program with a list of arguments (each passed as it is: a line feed in
  // one stays in it); resolves to its exit status.
  function runProgram(args) {
    const pointers = args.map((arg) => {
      const size = zok.lengthBytesUTF8(arg) + 1;
      const p = zok._malloc(size);
      zok.stringToUTF8(arg, p, size);
      return p;
    });
    const argv = zok._malloc(4 * Math.max(1, pointers.length));
    pointers.forEach((p, i) => zok.setValue(argv + 4 * i, p, 'i32'));
    const free = () => {
      for (const p of pointers) zok._free(p);
      zok._free(argv);
    };
    const run = zok.ccall('zok_web_run', 'number', ['number', 'number'], [args.length, argv], {async: true});
    run.then(free, free);
    return run;
  }

  // A file name as the program's last argument: one that begins with "-" would be
  // taken for an option.
  function fileArgument(name) { return name.startsWith('-') ? './' + name : name; }

  // Plays a quest: {key (its identity, under which its game files are stored), dir
  // (its folder in the in-memory files), file (its name there), label (as shown)}.
  // A run in progress ends first. Starts follow one another: the program runs one
  // quest at a time. `extra`: option arguments for this start only.
  let starting = Promise.resolve();
  function start(quest, extra = []) {
    starting = starting.then(() => launch(quest, extra)).catch((e) => {
      say(`Квест не удалось начать: ${errorText(e)}.`);
    });
    return starting;
  }

  async function launch(quest, extra) {
    await stopRun();
    if (aborted) {
      say('Проигрыватель остановился раньше: перезагрузите страницу, чтобы играть снова.');
      return;
    }
    if (current !== quest) await putAwayGameFiles(current);
    current = quest;
    const names = zok.ccall('zok_web_game_files', 'number', ['string'], [quest.file]);
    [quest.saveName, quest.logPrefix] = zok.UTF8ToString(names).split('\n');
    zok._free(names);
    zok.FS.chdir(quest.dir);
    await restoreGameFiles(quest);
    showGameFiles();
    $('quest-name').textContent = quest.label;
    document.title = quest.label + ' — zok_dos';
    const args = [...seedArgument(), ...options(), ...extra, fileArgument(quest.file)];
    page.reset();
    announcer.reset();
    ++runs;
    state = 'running';
    exitStatus = null;
    showRunStatus();
    // A new run has the keyboard: the screen, or the reading view's first control as
    // soon as it has one.
    if (view === 'grid') {
      screenEl.focus();
    } else if (document.activeElement instanceof HTMLElement && !readerEl.contains(document.activeElement)) {
      document.activeElement.blur();
    }
    performance.mark('zok:run');
    const run = runProgram(args);
    running = run;
    run.then((status) => finished(quest, status), (e) => {
      running = null;
      state = 'error';
      say(`Проигрыватель остановился с ошибкой: ${errorText(e)}. Перезагрузите страницу, чтобы играть снова.`);
      setStatus('Проигрыватель остановился.');
    });
  }

  async function finished(quest, status) {
    running = null;
    if (state !== 'running') return;  // the program stopped with an error
    exitStatus = status;
    state = 'ended';
    page.waitingKind = 0;
    await saveGameFiles();
    if (quest === current) showGameFiles();
    if (status === 1) {
      setStatus('Квест не удалось загрузить.');
    } else if (status !== 0) {
      setStatus(`Проигрыватель закончил работу с кодом ${status}.`);
    } else {
      setStatus('Игра окончена: b или Enter — начать с начала, r — загрузить сохранённую игру.');
    }
    if (view === 'reader') reader.render(true);
  }

  // Ends the run in progress, as closing the terminal would, and waits for its end.
  async function stopRun() {
    if (!running || aborted) return;
    page.stop();
    await running;
  }

  // ---- Quests of the site ---------------------------------------------------------

  function questFolder() { return new URL(QUEST_FOLDER, document.baseURI); }
  function pageFolder() { return new URL('./', document.baseURI); }

  // The address of a quest (or a file one includes) that `written` names, resolved
  // against the page as the browser resolves it (blanks, tabs and line feeds taken
  // out, `%2e` segments applied): only a path of this site below the quest folder, with
  // no query, is one; null otherwise.
  function siteQuestUrl(written) {
    let url;
    try {
      url = new URL(written, document.baseURI);
    } catch (e) {
      return null;
    }
    const folder = questFolder();
    if (url.origin !== folder.origin || url.search || url.hash) return null;
    if (!url.pathname.startsWith(folder.pathname) || url.pathname === folder.pathname) return null;
    return url;
  }

  // The path below the page's folder (as the in-memory files below /site/ hold it) of
  // an address that siteQuestUrl allowed: each part decoded; null when a part decodes
  // to a separator, a NUL or a dot segment.
  function sitePathOf(url) {
    const parts = url.pathname.slice(pageFolder().pathname.length).split('/');
    const decoded = [];
    for (const part of parts) {
      let text;
      try {
        text = decodeURIComponent(part);
      } catch (e) {
        return null;
      }
      if (!text || text === '.' || text === '..' || /[/\\\0]/.test(text)) return null;
      decoded.push(text);
    }
    return decoded.join('/');
  }

  // The address of a file below /site/ in the in-memory files (`relative` to /site/),
  // or null when it lies outside the quest folder.
  function siteUrlOfFile(relative) {
    const encoded = relative.split('/').map(encodeURIComponent).join('/');
    const url = siteQuestUrl(new URL(encoded, pageFolder()).href);
    return url && sitePathOf(url) === relative ? url : null;
  }

  // A quest from the page's own site (`?quest=PATH`, or the bundled one). Its
  // includes are fetched from the site as the program reads them.
  async function playSiteQuest(written, early) {
    messagesEl.replaceChildren();
    const url = siteQuestUrl(written);
    const path = url && sitePathOf(url);
    if (!path) {
      say(`?quest=${JSON.stringify(written).slice(1, -1)} — не квест этого сайта: квесты берутся ` +
          `из папки ${QUEST_FOLDER} рядом со страницей, например ?quest=${DEFAULT_QUEST}.`);
      state = 'error';
      setStatus('Играть нечего.');
      return;
    }
    setStatus(`Загрузка ${path}…`);
    let response;
    try {
      response = await (early || fetch(url));
    } catch (e) {
      say(`Квест ${path} не удалось загрузить с этого сайта: ${errorText(e)}.`);
      state = 'error';
      setStatus('Играть нечего.');
      return;
    }
    if (!response.ok) {
      say(`Квест ${path} не удалось загрузить с этого сайта: сервер ответил ` +
          `${response.status} ${response.statusText}.`.replace(/ \.$/, '.'));
      state = 'error';
      setStatus('Играть нечего.');
      return;
    }
    const full = '/site/' + path;
    writeFile(full, new Uint8Array(await response.arrayBuffer()));
    const slash = full.lastIndexOf('/');
    await start({key: 'site:' + url.pathname, legacyKey: 'site:' + path, dir: full.slice(0, slash),
                 file: full.slice(slash + 1), label: path});
  }

  // ---- Quests from the player's files -------------------------------------------

  // Which of the quest files `paths` (below `root`) another of them includes: each is
  // read as play reads it (the program's --check, with the switches a and c, and c for
  // a .qs1 file), and every other file it reads is included.
  async function includedQuestFiles(root, paths) {
    const included = new Set();
    const letters = options().filter((o) => o === '-a' || o === '-c');
    quietErrors = true;
    try {
      for (const path of paths) {
        const full = root + '/' + path;
        const slash = full.lastIndexOf('/');
        zok.FS.chdir(full.slice(0, slash));
        filesRead = new Set();
        const args = ['--check', ...letters];
        if (/\.qs1$/i.test(path) && !args.includes('-c')) args.push('-c');
        await runProgram([...args, fileArgument(full.slice(slash + 1))]);
        for (const file of filesRead) {
          if (file !== full && file.startsWith(root + '/')) included.add(file.slice(root.length + 1));
        }
      }
    } finally {
      filesRead = null;
      quietErrors = false;
    }
    return included;
  }

  // Quests from the player's own files: [{path (relative, folders with /), file}].
  async function playLocalFiles(entries) {
    if (!entries.length) return;
    await stopRun();
    messagesEl.replaceChildren();
    await putAwayGameFiles(current);
    const root = '/local/' + ++localCount;
    const contents = new Map();
    for (const {path, file} of entries) {
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        writeFile(root + '/' + path, bytes);
        contents.set(path, bytes);
      } catch (e) {
        say(`${path}: не удалось прочитать (${errorText(e)}).`);
      }
    }
    const quests = [...contents.keys()].filter((p) => QUEST_EXTENSIONS.test(p))
      .sort((a, b) => a.split('/').length - b.split('/').length || a.localeCompare(b));
    const included = quests.length > 1 ? await includedQuestFiles(root, quests) : new Set();
    // Files that include each other all round leave none: then every one is offered.
    const offered = quests.filter((p) => !included.has(p));
    const list = offered.length ? offered : quests;
    const choice = $('quest-choice');
    choice.replaceChildren();
    $('quest-choice-row').hidden = list.length < 2;
    if (!list.length) {
      say('Среди этих файлов нет квеста: файл квеста оканчивается на .qst, .qs1 или .qs2.');
      return;
    }
    const questOf = (path) => localQuest(root, path, contents.get(path));
    for (const path of list) choice.append(new Option(path, path));
    choice.onchange = () => playLocalQuest(questOf(choice.value));
    await playLocalQuest(questOf(list[0]));
  }

  // A quest opened from the player's files is known by its name and the SHA-256 of
  // its bytes: two different quests of one name keep their games apart, and the same
  // quest opened again finds its saved game.
  function localQuest(root, path, bytes) {
    const full = root + '/' + path;
    const slash = full.lastIndexOf('/');
    const file = full.slice(slash + 1);
    return {key: 'local:' + file + ':' + sha256(bytes), dir: full.slice(0, slash), file, label: path};
  }

  function playLocalQuest(quest) {
    // A scrambled quest needs option c; it is switched on for it (and can be switched off).
    if (/\.qs1$/i.test(quest.file)) document.querySelector('#switches input[data-option="c"]').checked = true;
    return start(quest);
  }

  // SHA-256 (FIPS 180-4) of bytes, as 64 hexadecimal digits. Written out here because
  // the browser's own (crypto.subtle) exists only on https and localhost pages.
  function sha256(bytes) {
    const K = new Uint32Array([
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
    ]);
    const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    const length = bytes.length;
    const padded = new Uint8Array(Math.ceil((length + 9) / 64) * 64);
    padded.set(bytes);
    padded[length] = 0x80;
    const view = new DataView(padded.buffer);
    view.setUint32(padded.length - 8, Math.floor(length / 0x20000000));
    view.setUint32(padded.length - 4, (length * 8) >>> 0);
    const w = new Uint32Array(64);
    const rotr = (x, n) => (x >>> n) | (x << (32 - n));
    for (let block = 0; block < padded.length; block += 64) {
      for (let i = 0; i < 16; ++i) w[i] = view.getUint32(block + 4 * i);
      for (let i = 16; i < 64; ++i) {
        const s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >>> 3);
        const s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >>> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
      }
      let [a, b, c, d, e, f, g, hh] = h;
      for (let i = 0; i < 64; ++i) {
        const t1 = (hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) >>> 0;
        const t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) >>> 0;
        hh = g;
        g = f;
        f = e;
        e = (d + t1) >>> 0;
        d = c;
        c = b;
        b = a;
        a = (t1 + t2) >>> 0;
      }
      h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    return [...h].map((x) => x.toString(16).padStart(8, '0')).join('');
  }

  function filesFromInput(input) {
    return [...input.files].map((file) => ({path: file.webkitRelativePath || file.name, file}));
  }

  for (const [button, input] of [['open-files-button', 'open-files'], ['open-folder-button', 'open-folder'],
                                 ['upload-button', 'upload']]) {
    $(button).addEventListener('click', () => $(input).click());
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
      say(`Перетащенные файлы не удалось прочитать: ${errorText(err)}.`);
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
  // program waits for, the key reads of this run, the exit status of the last run, the
  // view, the milliseconds from opening the page to the first key read, the screen as
  // text, and the SHA-256 that names opened quests; and key(), which gives the game a
  // key as the keyboard would (the browser's name of a key, or one character, which
  // is typed as a key script types it).
  window.zokPlayer = {
    key: (name) => sendKey(name, [...name].length === 1 ? '' : name),
    get state() { return state; },
    get runs() { return runs; },
    get waiting() { return waitName(); },
    get keyReads() { return page.keyReads; },
    get exitStatus() { return exitStatus; },
    get view() { return view; },
    get firstKeyReadMs() { return firstKeyReadMs; },
    get questKey() { return current ? current.key : null; },
    screenText: () => screen.text(),
    sha256,
  };

  // The program's WebAssembly, compiled since the page began to load (index.html), or
  // fetched and compiled now when that did not work (a server that does not say
  // application/wasm).
  function instantiateWasm(imports, receive) {
    const compiled = (window.zokWasm || Promise.reject(new Error('not compiled')))
      .catch(() => fetch('zok.wasm').then((r) => {
        if (!r.ok) throw new Error(`zok.wasm: ${r.status} ${r.statusText}`);
        return r.arrayBuffer();
      }).then((bytes) => WebAssembly.compile(bytes)));
    compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((e) => {
        say(`Программа проигрывателя (zok.wasm) не загрузилась: ${errorText(e)}.`);
        state = 'error';
        setStatus('Проигрыватель не запустился.');
      });
    return {};
  }

  async function boot() {
    performance.mark('zok:boot');
    setView(chosenView());
    window.addEventListener('resize', fit);
    if (location.protocol === 'file:') {
      say('Страница открыта как файл, а браузеры не запускают оттуда WebAssembly. ' +
          'Откройте её с веб-сервера (make web-serve, затем http://127.0.0.1:8000/).');
    }
    if (typeof createZok !== 'function') {
      say('Программа проигрывателя (zok.js) не загрузилась, играть нечем. ' +
          'Проверьте, что zok.js и zok.wasm лежат рядом с этой страницей.');
      state = 'error';
      setStatus('Проигрыватель не запустился.');
      return;
    }
    // The quest, the program, the font and the storage are fetched side by side.
    const written = new URLSearchParams(location.search).get('quest');
    const questName = written === null ? DEFAULT_QUEST : written;
    const url = siteQuestUrl(questName);
    const early = url ? fetch(url) : null;
    if (early) early.catch(() => {});  // reported when the quest is played
    const font = document.fonts.load('16px ZokMono').catch(() => {}).then(() => {
      measureFont();
      fit();
    });
    // The quest's saved games are read while the program loads.
    const stored = storage.open().then(() => {
      if (url) storage.prefetch('site:' + url.pathname);
    });
    try {
      zok = await createZok({
        zokPage: page,
        instantiateWasm,
        print: () => {},
        printErr: (line) => say(line),
        onAbort: (what) => {
          aborted = true;
          say(`Проигрыватель остановился: не хватило памяти или случилась внутренняя ошибка (${what}). ` +
              'Перезагрузите страницу, чтобы играть снова.');
          state = 'error';
          setStatus('Проигрыватель остановился.');
        },
      });
    } catch (e) {
      say(`Проигрыватель не запустился: ${errorText(e)}.`);
      state = 'error';
      setStatus('Проигрыватель не запустился.');
      return;
    }
    performance.mark('zok:program-ready');
    await stored;
    performance.mark('zok:storage-ready');
    await playSiteQuest(questName, early);
    await font;
  }

  boot();
})();
