'use strict';
// Live reload in a real browser: headless Chromium (Debian's chromium package, never a browser
// download) driven by puppeteer-core, against the preview server. A tab whose page is remade
// shows the new text without a manual reload while another tab stays as it was, pages in
// folders too, and a page outside the served folder reloads none; a remade stylesheet is
// swapped in place (the page's state survives); a failed page keeps its last good version under
// an overlay that shows the message lines as text, whatever their characters, and that can be
// closed until the page fails again; the next good round clears it; while the server is down a
// small sign says so; after a server restart the tab connects again and follows the new server.
//
//   node live_reload_test.js --driver PATH [--browser PATH] [--screenshots FOLDER]
//
// Ends with "N passed, N failed", and status 1 when any check failed.

const assert = require('assert');
const path = require('path');
const {
  option, launchBrowser, waitIn, connected, heading, overlayText, Checks, openConnectedTabs,
} = require('./browser_lib');
const { DriverSite } = require('./driver_site');


const driver = option('--driver');
const browserPath = option('--browser', '/usr/bin/chromium');
const screenshots = option('--screenshots');
if (!driver) {
  console.error('usage: node live_reload_test.js --driver PATH [--browser PATH]');
  process.exit(2);
}


function page(title, text) {
  return (
    '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>' + title + '</title>\n' +
    '<link rel="stylesheet" href="style.css"></head>\n' +
    '<body><h1>' + text + '</h1></body></html>\n'
  );
}



// A mark set on the tab's document: it lasts exactly until the document is reloaded.
async function mark(tab, value) {
  await tab.evaluate((v) => { window.velmoraTestMark = v; }, value);
}

async function markOf(tab) {
  return tab.evaluate(() => window.velmoraTestMark);
}



async function main() {
  const site = await DriverSite.start(driver, {
    'index.html': page('Home', 'First text'),
    'other.html': page('Other', 'Other page'),
    'a/index.html': page('A', 'In a'),
    'docs/b/page.html': page('B', 'In docs/b'),
    'style.css': 'h1 { color: rgb(200, 0, 0); }\n',
  });
  const chromium = await launchBrowser(browserPath);
  const browser = chromium.browser;

  const checks = new Checks();
  const check = (name, body) => checks.check(name, body);

  try {
    const { tabs: [home, other], errors } =
      await openConnectedTabs(browser, site, ['index.html', 'other.html']);
    await mark(home, 'home before');
    await mark(other, 'other before');

    await check('a remade page shows its new text without a manual reload', async () => {
      await site.writePage('index.html', page('Home', 'Second text'));
      await waitIn(home, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'Second text', 'the new text');
      assert.strictEqual(await markOf(home), undefined, 'the page was reloaded');
    });

    await check('a tab showing another page stays as it was', async () => {
      assert.strictEqual(await markOf(other), 'other before');
      assert.strictEqual(await heading(other), 'Other page');
    });

    await check('a remade stylesheet is swapped in place, without a reload', async () => {
      await connected(home);
      await mark(home, 'home kept');
      await site.writeFile('style.css', 'h1 { color: rgb(0, 128, 0); }\n');
      for (const tab of [home, other]) {
        await waitIn(tab, () => getComputedStyle(document.querySelector('h1')).color === 'rgb(0, 128, 0)', 'the new colour');
        await waitIn(tab, () => document.querySelectorAll('link[rel=stylesheet]').length === 1, 'the old link to go');
      }
      assert.strictEqual(await markOf(home), 'home kept');
      assert.strictEqual(await markOf(other), 'other before');
    });

    const lines = [
      'content\\index.txt:4:12: error: <b> is not closed before </p>',
      '    4 | some <b>bold</p> <img src=x onerror="window.velmoraInjected=1">',
      '      |      ^',
      '  hint: close it with </b> & go on',
    ];
    await check('a failed page shows the message lines over its last good version', async () => {
      await site.failPage('index.html', lines);
      await waitIn(home, () => document.getElementById('velmora-overlay') !== null, 'the overlay');
      assert.strictEqual(await overlayText(home), lines.join('\n'));
      assert.strictEqual(await heading(home), 'Second text', 'the last good version');
      assert.strictEqual(await markOf(home), 'home kept', 'a failure reloads nothing');
      // The lines are text: none of their markup became an element or ran.
      assert.strictEqual(await home.evaluate(() => document.querySelectorAll('#velmora-overlay img, #velmora-overlay b').length), 0);
      assert.strictEqual(await home.evaluate(() => window.velmoraInjected), undefined);
      assert.strictEqual(await overlayText(other), null, 'another page has no overlay');
      if (screenshots) await home.screenshot({ path: path.join(screenshots, 'overlay.png') });
    });

    await check('the overlay closes, stays closed through other rounds, and shows again when the page fails again', async () => {
      // A real click, on the button as it shows: a tab in the background takes none.
      await home.bringToFront();
      await home.click('#velmora-overlay-close');
      await waitIn(home, () => document.getElementById('velmora-overlay') === null, 'the overlay to close');
      const rounds = await home.evaluate(() => window.__velmoraLive.rounds);
      await site.writePage('other.html', page('Other', 'Other page'));
      await waitIn(home, (n) => window.__velmoraLive.rounds > n, 'the round', rounds);
      assert.strictEqual(await overlayText(home), null, 'closed while the page still fails');
      assert.strictEqual(await heading(home), 'Second text');
      await site.failPage('index.html', lines);
      await waitIn(home, () => document.getElementById('velmora-overlay') !== null, 'the overlay again');
      assert.strictEqual(await overlayText(home), lines.join('\n'));
      assert.strictEqual(await markOf(home), 'home kept', 'a failure reloads nothing');
    });

    await check('the overlay shows characters of two and three UTF-8 bytes as they are', async () => {
      const text = [
        'U+0080-U+00BF: \u0080\u0085\u00a0\u00a9\u00ab\u00b5\u00bb\u00bf',
        'three bytes: \u0800 \u20ac \u2192 \u2603 \u4e2d\u6587 \uffe1 \ufffc',
        'mixed: caf\u00e9 \u00bfqu\u00e9? \u201cquoted\u201d',
      ];
      await site.failPage('index.html', text);
      await waitIn(home, (want) => {
        const o = document.getElementById('velmora-overlay');
        return o && o.querySelector('pre').textContent === want;
      }, 'the lines', text.join('\n'));
      assert.strictEqual(await overlayText(home), text.join('\n'));
    });

    await check('a tab opened on the failed page shows the overlay at once', async () => {
      const late = await browser.newPage();
      await late.goto(site.url('index.html'));
      await waitIn(late, () => document.getElementById('velmora-overlay') !== null, 'the overlay');
      assert.ok((await overlayText(late)).startsWith('U+0080-U+00BF'));
      await late.close();
    });

    await check('the next good round clears the overlay and shows the page', async () => {
      await site.writePage('index.html', page('Home', 'Fixed text'));
      await waitIn(home, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'Fixed text', 'the fixed text');
      await connected(home);
      assert.strictEqual(await overlayText(home), null);
      if (screenshots) await home.screenshot({ path: path.join(screenshots, 'fixed.png') });
    });

    await check('pages in folders, one-letter ones too, reload when they are remade', async () => {
      const { tabs: [inA, inDocs] } = await openConnectedTabs(browser, site, ['a/', 'docs/b/page.html']);
      await mark(inA, 'a before');
      await mark(inDocs, 'docs before');
      await site.writePage('a/index.html', page('A', 'In a, again'));
      await waitIn(inA, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'In a, again', 'the new text in a/');
      assert.strictEqual(await markOf(inDocs), 'docs before', 'another folder\'s tab stays');
      await site.writePage('docs/b/page.html', page('B', 'In docs/b, again'));
      await waitIn(inDocs, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'In docs/b, again', 'the new text in docs/b/');
      await inA.close();
      await inDocs.close();
    });

    await check('a page remade outside the served folder reloads no tab', async () => {
      await connected(home);
      await mark(home, 'home outside');
      const rounds = await home.evaluate(() => window.__velmoraLive.rounds);
      await site.announce(['changed ../index.html', 'changed ../a/index.html']);
      await waitIn(home, (n) => window.__velmoraLive.rounds > n, 'the round', rounds);
      assert.strictEqual(await markOf(home), 'home outside');
    });

    await check('while the server is down the tab shows a sign, gone once it is back', async () => {
      await connected(home);
      assert.strictEqual(await home.evaluate(() => document.getElementById('velmora-offline')), null);
      await mark(home, 'before the stop');
      const status = await site.stop();
      assert.strictEqual(status, 0);
      await waitIn(home, () => document.getElementById('velmora-offline') !== null, 'the sign');
      assert.ok((await home.evaluate(() => document.getElementById('velmora-offline').textContent)).includes('not connected'));
      if (screenshots) await home.screenshot({ path: path.join(screenshots, 'offline.png') });
      await site.launch(`127.0.0.1:${site.port}`);
      // A new server: the tab reloads once connected, and shows no sign.
      await waitIn(home, () => window.velmoraTestMark === undefined && window.__velmoraLive && window.__velmoraLive.connected && document.getElementById('velmora-offline') === null, 'the sign to go');
    });

    await check('after a server restart the tab connects again and follows the new server', async () => {
      await mark(home, 'before restart');
      await site.restart();
      // A new server: the tab reloads once connected, since rounds may have passed unseen.
      await waitIn(home, () => window.velmoraTestMark === undefined && window.__velmoraLive && window.__velmoraLive.connected, 'a reload and a new connection');
      await site.writePage('index.html', page('Home', 'After restart'));
      await waitIn(home, () => document.querySelector('h1') && document.querySelector('h1').textContent === 'After restart', 'the text after the restart');
    });

    await check('no script error in any tab', async () => {
      assert.deepStrictEqual(errors, []);
    });
  } finally {
    await chromium.close();
    const status = await site.stop();
    if (status !== 0) {
      checks.fail(`the driver ended with status ${status}`);
    }
    site.remove();
  }
  checks.finish();
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
