'use strict';
// Edit and see, in a real browser: velmora -b site.txt --serve on a small site, and headless
// Chromium (Debian's chromium, driven by puppeteer-core) showing one of its pages. Saving the
// page's content file shows the new text without a manual reload, also for pages in folders
// and pages whose -o is spelt with ".." or rooted; a page made outside the served folder
// reloads no tab; a content file with a misspelt tag shows velmora's message lines over the
// last good page; fixing it shows the page.
//
//   node watch_reload_test.js --velmora PATH [--browser PATH]
//
// Ends with "N passed, N failed", and status 1 when any check failed.

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const {
  LIMIT_MS, option, launchBrowser, waitIn, connected, heading, overlayText, Checks,
  openConnectedTabs,
} = require('./browser_lib');


const velmora = option('--velmora');
const browserPath = option('--browser', '/usr/bin/chromium');
if (!velmora) {
  console.error('usage: node watch_reload_test.js --velmora PATH [--browser PATH]');
  process.exit(2);
}

const SUMMARY = /^\d+ pages?: \d+ made, \d+ up to date, \d+ failed$/;

// velmora watching and serving a site in the folder "site" of a fresh folder (which leaves room
// for pages outside it), its standard error read line by line. `files` may name the site's
// folder as SITE.
class WatchedSite {
  static async start(files) {
    const site = new WatchedSite();
    site.root = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-watch-browser-'));
    site.folder = path.join(site.root, 'site');
    fs.mkdirSync(site.folder);
    const past = new Date(Date.now() - 60000);
    for (const [name, text] of Object.entries(files)) {
      fs.writeFileSync(path.join(site.folder, name), text.split('SITE').join(site.folder));
      fs.utimesSync(path.join(site.folder, name), past, past);
    }
    site.child = childProcess.spawn(velmora, ['-b', 'site.txt', '--serve', '127.0.0.1:0'], {
      cwd: site.folder,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    site.exited = new Promise((resolve) => site.child.on('exit', (code) => resolve(code)));
    site.lines = readline.createInterface({ input: site.child.stderr })[Symbol.asyncIterator]();
    site.log = [];
    const serving = await site.waitFor(/^serving the pages at http:\/\/127\.0\.0\.1:(\d+)\/$/);
    site.port = Number(serving.match[1]);
    await site.waitFor(/^watching /);
    return site;
  }

  // The lines up to the first that matches `pattern`, and its match.
  async waitFor(pattern) {
    const taken = [];
    const deadline = setTimeout(() => this.child.kill('SIGKILL'), LIMIT_MS);
    try {
      for (;;) {
        const next = await this.lines.next();
        if (next.done) throw new Error(`velmora ended; it printed:\n${this.log.join('\n')}`);
        this.log.push(next.value);
        taken.push(next.value);
        const match = pattern.exec(next.value);
        if (match) return { lines: taken, match };
      }
    } finally {
      clearTimeout(deadline);
    }
  }

  async save(name, text) {
    fs.writeFileSync(path.join(this.folder, name), text);
    return (await this.waitFor(SUMMARY)).lines;
  }

  url(name) {
    return `http://127.0.0.1:${this.port}/${name}`;
  }

  async stop() {
    this.child.kill('SIGINT');
    return this.exited;
  }

  remove() {
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}





const TEMPLATE =
  '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>A page</title></head>\n' +
  '<body><h1>@[Content:body]</h1></body></html>\n';

async function main() {
  const site = await WatchedSite.start({
    'page.tpl': TEMPLATE,
    'index.txt': '<body>First text</body>\n',
    'other.txt': '<body>Other page</body>\n',
    'a.txt': '<body>In a</body>\n',
    'y.txt': '<body>Spelt with dots</body>\n',
    'z.txt': '<body>Rooted</body>\n',
    'outside.txt': '<body>Outside</body>\n',
    'site.txt': '-i page.tpl -o index.html -c body=index.txt\n' +
      '-i page.tpl -o other.html -c body=other.txt\n' +
      '-i page.tpl -o a/index.html -c body=a.txt\n' +
      '-i page.tpl -o a/../y.html -c body=y.txt\n' +
      '-i page.tpl -o SITE/docs/z.html -c body=z.txt\n' +
      '-i page.tpl -o ../outside/index.html -c body=outside.txt\n',
  });
  const chromium = await launchBrowser(browserPath);
  const browser = chromium.browser;

  const checks = new Checks();
  const check = (name, body) => checks.check(name, body);

  try {
    const { tabs: [home, other], errors } =
      await openConnectedTabs(browser, site, ['index.html', 'other.html']);
    await other.evaluate(() => { window.velmoraTestMark = 'kept'; });

    await check('a saved content file shows its new text without a manual reload', async () => {
      const lines = await site.save('index.txt', '<body>Second text</body>\n');
      assert.ok(lines.includes('generating file index.html ... done.'), lines.join('\n'));
      await waitIn(home, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'Second text', 'the new text');
      assert.strictEqual(await other.evaluate(() => window.velmoraTestMark), 'kept', 'another tab stays');
    });

    await check('pages in folders and pages spelt with ".." or rooted reload as they are served', async () => {
      const { tabs } = await openConnectedTabs(browser, site, ['a/', 'y.html', 'docs/z.html']);
      const saves = [['a.txt', 'In a, again'], ['y.txt', 'Dots, again'], ['z.txt', 'Rooted, again']];
      for (let i = 0; i < tabs.length; ++i) {
        await site.save(saves[i][0], `<body>${saves[i][1]}</body>\n`);
        await waitIn(tabs[i], (text) => document.querySelector('h1') && document.querySelector('h1').textContent === text, `the new text of ${saves[i][0]}`, saves[i][1]);
      }
      for (const tab of tabs) await tab.close();
    });

    await check('a page made outside the served folder reloads no tab', async () => {
      await connected(home);
      await home.evaluate(() => { window.velmoraTestMark = 'home kept'; });
      const lines = await site.save('outside.txt', '<body>Outside, again</body>\n');
      assert.ok(lines.some((line) => /outside.index\.html \.\.\. done\.$/.test(line)), lines.join('\n'));
      // A round after it, of a page that is served: once its tab shows it, the round before
      // has reached the tabs too.
      await site.save('other.txt', '<body>Other, again</body>\n');
      await waitIn(other, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'Other, again', 'the other page');
      await connected(other);
      await connected(home);
      assert.strictEqual(await home.evaluate(() => window.velmoraTestMark), 'home kept');
    });

    let terminal;
    await check('a misspelt tag shows the terminal\'s message lines over the last good page', async () => {
      await connected(home);
      terminal = await site.save('index.txt', '<body>Broken @[Tga:title] text</body>\n');
      await waitIn(home, () => document.getElementById('velmora-overlay') !== null, 'the overlay');
      const shown = await overlayText(home);
      for (const line of terminal.filter((l) => /^(Error: |  at |  hint: )/.test(l))) {
        assert.ok(shown.split('\n').includes(line), `the overlay lacks "${line}":\n${shown}`);
      }
      assert.strictEqual(await heading(home), 'Second text', 'the last good page');
      assert.strictEqual(await overlayText(other), null, 'another page has no overlay');
    });

    await check('fixing it clears the overlay and shows the page', async () => {
      await site.save('index.txt', '<body>Fixed text</body>\n');
      await waitIn(home, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'Fixed text', 'the fixed text');
      await connected(home);
      assert.strictEqual(await overlayText(home), null);
    });

    await check('the served page has the reload script, the page on disk has not', async () => {
      const onDisk = fs.readFileSync(path.join(site.folder, 'index.html'), 'utf8');
      assert.ok(!onDisk.includes('velmora-live'), onDisk);
      assert.ok((await home.content()).includes('velmora-live'));
    });

    await check('no script error in any tab', async () => {
      assert.deepStrictEqual(errors, []);
    });
  } finally {
    await chromium.close();
    const status = await site.stop();
    if (status !== 0) {
      checks.fail(`velmora ended with status ${status}`);
    }
    site.remove();
  }
  checks.finish();
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
