// What the browser test and the benchmark of the page share: the page's site served
// from this machine, Debian's Chromium launched headless through puppeteer-core, and
// the end of a run that always comes, with its reason, whatever failed: the browser
// closed (or killed), the server closed, the browser's profile folder removed.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

// ZOK_CHROMIUM names another browser (the test that shows a failed launch fails
// fast uses one that cannot start).
const CHROMIUM = process.env.ZOK_CHROMIUM || '/usr/bin/chromium';
const LAUNCH_TIMEOUT_MS = 30000;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.svg': 'image/svg+xml',
};

// Serves `pageDir` at / and each folder of `extra` ({'/quests/fixtures/': dir}) at its
// prefix, on 127.0.0.1 at a free port. Every request's path is kept in `requests`.
async function serve(pageDir, extra = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    let file = decodeURIComponent(url.pathname);
    let root = pageDir;
    for (const [prefix, dir] of Object.entries(extra)) {
      if (file.startsWith(prefix)) {
        root = dir;
        file = '/' + file.slice(prefix.length);
        break;
      }
    }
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
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {server, requests, base: `http://127.0.0.1:${server.address().port}`};
}

// A session: the site and the browser, and what ends them. end() may be called at
// any time and more than once.
class Session {
  constructor() {
    this.site = null;
    this.browser = null;
    this.profile = null;
  }

  async start(puppeteer, pageDir, extra, viewport) {
    this.site = await serve(pageDir, extra);
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zok-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
                  '--hide-scrollbars'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    this.browser = await puppeteer.launch({
      executablePath: CHROMIUM, headless: true, userDataDir: this.profile, args,
      defaultViewport: viewport, timeout: LAUNCH_TIMEOUT_MS, protocolTimeout: 120000,
    });
    return this.site.base;
  }

  async end() {
    const browser = this.browser;
    this.browser = null;
    if (browser) {
      const proc = browser.process();
      await Promise.race([browser.close().catch(() => {}), new Promise((r) => setTimeout(r, 5000))]);
      if (proc && proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
    }
    if (this.site) {
      this.site.server.closeAllConnections();
      this.site.server.close();
      this.site = null;
    }
    if (this.profile) {
      fs.rmSync(this.profile, {recursive: true, force: true});
      this.profile = null;
    }
  }
}

// Runs body(session) and ends the process with its exit status (or 1 and the reason
// when it throws), always after session.end(); a run that takes longer than
// limitMs, or a signal, ends it the same way.
function runToEnd(body, limitMs) {
  const session = new Session();
  let ending = false;
  const finish = async (status, reason) => {
    if (ending) return;
    ending = true;
    if (reason) console.log(reason);
    try {
      await session.end();
    } catch (e) {
      console.log(`cleaning up failed: ${e && e.stack ? e.stack : e}`);
    }
    process.exit(status);
  };
  const timer = setTimeout(() => finish(1, `not finished after ${limitMs / 1000} s: stopped`), limitMs);
  timer.unref();
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(signal, () => finish(1, `stopped by ${signal}`));
  }
  process.on('unhandledRejection', (e) => finish(1, `failed: ${e && e.stack ? e.stack : e}`));
  body(session).then((status) => finish(status), (e) => finish(1, `failed: ${e && e.stack ? e.stack : e}`));
}

module.exports = {serve, Session, runToEnd, CHROMIUM};
