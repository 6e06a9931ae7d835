// How soon the web player is ready to play: the page that `make web` builds, served
// from this machine, opened in Debian's Chromium (headless) ROUNDS times, each time in
// a fresh browser context (nothing cached: as a first visit), and the time from
// opening the page to the first key read of the bundled quest, as the page measures
// it (zokPlayer.firstKeyReadMs: from the start of the navigation).
//
// node web_first_key.js PAGE_DIR NODE_MODULES [ROUNDS]
// Prints one line per round and then "first_key_ms median=M min=A max=B".
'use strict';
const path = require('path');
const {runToEnd} = require('../tests/web/browser.js');

const [pageDir, modulesDir, roundsText] = process.argv.slice(2);
const puppeteer = require(path.join(path.resolve(modulesDir), 'puppeteer-core'));
const rounds = Number(roundsText || 7);

runToEnd(async (session) => {
  const base = await session.start(puppeteer, path.resolve(pageDir), {}, {width: 1100, height: 760});
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${base}/?seed=7`);
    await page.waitForFunction(() => window.zokPlayer && zokPlayer.firstKeyReadMs !== null,
                               {timeout: 60000, polling: 10});
    const ms = await page.evaluate(() => zokPlayer.firstKeyReadMs);
    const marks = await page.evaluate(() => performance.getEntriesByType('mark')
      .map((m) => `${m.name.replace('zok:', '')} ${Math.round(m.startTime)}`).join(', '));
    console.log(`round ${i + 1}: ${ms.toFixed(0)} ms (${marks})`);
    times.push(ms);
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`first_key_ms median=${times[Math.floor(times.length / 2)].toFixed(0)} ` +
              `min=${times[0].toFixed(0)} max=${times[times.length - 1].toFixed(0)}`);
  return 0;
}, 600000);
