'use strict';
// What the browser tests share: their command-line options, headless Chromium started as the
// tests need it (Debian's chromium, no debugging port, no host but 127.0.0.1, the sandbox off
// only as root), waiting in a tab, what a tab shows of velmora's live reload, and the tally of
// the checks.
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const LIMIT_MS = 20000; // a guard against a hang, never a measure of speed

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

// Starts headless Chromium from `browserPath` with a fresh profile; close() ends it and removes
// the profile.
async function launchBrowser(browserPath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-browser-profile-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    // Names resolve to nothing: the pages reach no host but the server on 127.0.0.1.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  ];
  // Chromium's sandbox refuses to start as root (as CI runs); elsewhere it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    pipe: true, // no debugging port, so that two runs cannot collide
    timeout: 120000, // a first start on a fresh machine builds its caches
    userDataDir: profile,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Waits until `check` (evaluated in the tab with `args`) is true; errors between two
// documents of a reload make an evaluation fail, and are waited out.
async function waitIn(tab, check, what, ...args) {
  const end = Date.now() + LIMIT_MS;
  let last;
  while (Date.now() < end) {
    try {
      if (await tab.evaluate(check, ...args)) return;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}${last ? ` (${last.message})` : ''}`);
}

async function connected(tab) {
  await waitIn(tab, () => window.__velmoraLive && window.__velmoraLive.connected, 'the live-reload connection');
}

function heading(tab) {
  return tab.evaluate(() => document.querySelector('h1') && document.querySelector('h1').textContent);
}

function overlayText(tab) {
  return tab.evaluate(() => {
    const overlay = document.getElementById('velmora-overlay');
    return overlay ? overlay.querySelector('pre').textContent : null;
  });
}

// The checks of one test run, each reported on a line of its own, and the closing tally.
class Checks {
  constructor() {
    this.passed = 0;
    this.failed = 0;
  }

  async check(name, body) {
    const started = Date.now();
    try {
      await body();
      this.passed += 1;
      console.log(`ok    ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      this.fail(`${name}: ${error.stack || error}`);
    }
  }

  fail(what) {
    this.failed += 1;
    console.log(`FAIL  ${what}`);
  }

  finish() {
    console.log(`${this.passed} passed, ${this.failed} failed`);
    process.exitCode = this.failed === 0 ? 0 : 1;
  }
}

// Opens a tab on each of the pages `names` of `site`, each connected to its live reload; the
// script errors of every tab are gathered in `errors`.
async function openConnectedTabs(browser, site, names) {
  const tabs = [];
  const errors = [];
  for (let i = 0; i < names.length; ++i) tabs.push(await browser.newPage());
  for (const tab of tabs) tab.on('pageerror', (error) => errors.push(error.message));
  for (let i = 0; i < names.length; ++i) await tabs[i].goto(site.url(names[i]));
  for (const tab of tabs) await connected(tab);
  return { tabs, errors };
}

module.exports = {
  LIMIT_MS, option, launchBrowser, waitIn, connected, heading, overlayText, Checks,
  openConnectedTabs,
};
