'use strict';
// Where links lead, by velmora's link reader and by Chromium: the pages of a small site made
// for it (every form of link that resolution has a rule for), and with --site a sample of the
// pages of another folder, are read by velmora_links_check --json; each page is then opened
// from file:// in headless Chromium (Debian's chromium, driven by puppeteer-core), with
// scripts off so that the page cannot change its own links and <noscript> is read as markup,
// and every link of the page is set beside what Chromium makes of it: for an attribute that
// holds one address, the element's href, src, ... (found by the element's name, the
// attribute's and its value, so that character references and repeated attributes must be
// read alike, wherever the tree builder puts the element); for the addresses in srcset,
// ping, a refresh, a style attribute and a <style> element, the address velmora read, resolved
// by Chromium against the page's base.
//
//   node links_check_test.js --links-check PATH [--browser PATH] [--site FOLDER [--sample N]]
//
// Chromium's file:// address is brought to the output folder as the preview server serves it:
// inside the folder, its path from there; a root-relative link ("/style.css"), which file://
// takes from the root of the disk, from the folder's root. Ends with "N passed, N failed" (a
// page a check), and status 1 when any check failed.

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const url = require('url');
const { option, launchBrowser, Checks } = require('./browser_lib');

const linksCheck = option('--links-check');
const browserPath = option('--browser', '/usr/bin/chromium');
const siteOption = option('--site');
const sample = Number(option('--sample', '40'));
if (!linksCheck) {
  console.error(
    'usage: node links_check_test.js --links-check PATH [--browser PATH] [--site FOLDER [--sample N]]');
  process.exit(2);
}

const HEAD = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Links</title>';

// The made site: each rule of resolution, and markup that holds no link, on a few pages.
const PAGES = {
  'index.html': `${HEAD}
<link rel="stylesheet" href="style.css"><link rel=icon href="/img/logo.png">
<style>@import "print.css"; body { background: url(img/bg.png) } /* url(no.png) */</style>
</head><body>
<a href="en/">folder</a> <a href="en">without its slash</a> <a href="en/books/book01.html#ch1">a fragment</a>
<a href="./en/../en/books/./book01.html">dots</a> <a href="en/books/book1.html">missing</a>
<a href="../outside.html">above the folder</a> <a href="/img/logo.png">from the root</a>
<a href="/../img/logo.png">from the root, then above it</a> <a href="en\\books\\book01.html">backslashes</a>
<a href="C:/site/index.html">a drive</a> <a href="caf%C3%A9.html">escaped</a> <a href="café.html">beyond ASCII</a>
<a href="about us.html">a blank</a> <a href="a&amp;b.html">an ampersand</a>
<a href="q.html?x=1&amp;y=2#top">a query</a> <a href=" spaced.html ">blanks around</a>
<a href="tab&#9;bed.html">a tab</a> <a href="https://example.org/">https</a>
<a href="mailto:someone@example.org">mail</a> <a href="//cdn.example.org/x.js">a host</a>
<a href="#">a hash</a> <a href="">empty</a> <a href="?q">a query alone</a>
<a href="%2e%2e/x.html">escaped dots</a> <a href="100%25.html">a percent</a> <a href="100%.html">a lone percent</a>
<a href=".hidden.html">hidden</a> <a href="a%2Fb.html">an escaped slash</a> <a href="x:y.html">a colon</a>
<a href="javascript:void(0)">a script</a> <a href="&#x2F;img&#47;logo.png">numeric references</a>
<img src="img/logo.png" srcset="img/logo.png 1x, img/logo@2x.png 2x" alt="">
<video poster="img/poster.png" src="media/v.webm"></video>
<form action="search/"><button formaction="go.html">go</button><input type=image src="img/go.png"></form>
<blockquote cite="quotes.html"></blockquote> <iframe src="en/index.html"></iframe>
<object data="img/x.svg"></object> <div style="background-image: url('img/bg.png')"></div>
<svg><use href="#icon"></use><image xlink:href="img/logo.png"></image><a href="en/"><text>x</text></a>
<rect fill="url(#gradient)"/></svg>
<a HREF="first.html" href="second.html">repeated</a>
<script>document.write('<a href="fake.html">')</script> <!-- <a href="comment.html"> -->
<noscript><a href="noscript.html">without scripts</a></noscript>
<template><a href="template.html">in a template</a></template>
<table><tr><td background="img/cell.png">x</td></tr></table>
<a href="x.html" ping="/ping1 ping2">ping</a>
<textarea><a href="textarea.html"></textarea> <title><a href="title.html"></title>
</body></html>
`,
  'en/index.html': `${HEAD}</head><body><a href="books/">books</a> <a href="../index.html">home</a>
<a href="../../x.html">above</a> <a href="..\\..\\x.html">above, with backslashes</a>
<a href="/en/books/book01.html">from the root</a> <a href=".">here</a> <a href="./">here too</a>
<a href="..">up</a></body></html>
`,
  'en/books/book01.html': `${HEAD}</head><body><h1 id="ch1">One</h1><a name="old"></a>
<a href="#ch1">same page</a> <a href="#old">a name</a> <a href="#top">top</a>
<a href="book02.html">missing</a> <a href="index.html#ch1">index</a> <a href="../../index.html">home</a>
<a href="/">the root</a></body></html>
`,
  'en/books/index.html': `${HEAD}</head><body><a href="book01.html">one</a></body></html>
`,
  'base.html': `${HEAD}<base href="en/books/"></head><body><a href="book01.html">through the base</a>
<a href="#ch1">a fragment of the base's page</a> <a href="../index.html">up from the base</a>
<a href="/style.css">from the root</a> <img srcset="a.png 1x, b.png 2x" alt=""></body></html>
`,
  'remote-base.html': `${HEAD}<base href="https://example.org/docs/"></head><body>
<a href="a.html">elsewhere</a> <a href="#x">a fragment elsewhere</a></body></html>
`,
  'refresh.html': `${HEAD}<meta http-equiv="refresh" content="5; url='en/'"></head><body></body></html>
`,
  'deep/a/b/page.html': `${HEAD}</head><body><a href="../../../index.html">home</a>
<a href="../../../../index.html">above</a> <a href="../../../en/books">books</a>
<a href="%2E%2E/%2e%2e/../style.css">escaped dots</a></body></html>
`,
  'style.css': 'body { margin: 0 }\n',
  'img/logo.png': '',
  'img/bg.png': '',
  'café.html': `${HEAD}</head><body>café</body></html>\n`,
  'about us.html': `${HEAD}</head><body>about</body></html>\n`,
  '100%.html': `${HEAD}</head><body>percent</body></html>\n`,
};

// Chromium's answers for the links of the open page: for each element in tree order (the
// content of templates too), its attributes that hold one address, and the page's base;
// `addresses` are resolved against the page's base.
function readInPage(addresses) {
  const kinds = {
    href: ['a', 'area', 'link'],
    src: ['img', 'image', 'source', 'iframe', 'frame', 'embed', 'video', 'audio', 'track',
      'script', 'input'],
    poster: ['video'],
    action: ['form'],
    formaction: ['button', 'input'],
    data: ['object'],
    cite: ['blockquote', 'q', 'del', 'ins'],
    longdesc: ['img', 'image', 'iframe', 'frame'],
    background: ['body', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'td', 'th'],
    manifest: ['html'],
  };
  const idl = { href: 'href', src: 'src', poster: 'poster', action: 'action',
    formaction: 'formAction', data: 'data', cite: 'cite' };
  const html = 'http://www.w3.org/1999/xhtml';
  const resolve = (value) => {
    try {
      return new URL(value, document.baseURI).href;
    } catch (error) {
      return null;
    }
  };
  const found = [];
  const walk = (root) => {
    for (const element of root.querySelectorAll('*')) {
      for (const attribute of element.attributes) {
        const name = attribute.name;
        let one = false;
        if (element.namespaceURI === html) {
          one = (kinds[name] || []).includes(element.localName);
        } else {
          one = name === 'href' || name === 'xlink:href';
        }
        if (!one) continue;
        // The element's own answer where it has one (not in a template's content, whose
        // document has no address to resolve against).
        let resolved = resolve(attribute.value);
        const property = element.namespaceURI === html ? idl[name] : null;
        if (property && element.ownerDocument === document &&
            typeof element[property] === 'string' && attribute.value !== '') {
          resolved = element[property];
        }
        found.push({ element: element.localName, attribute: name, value: attribute.value, resolved });
      }
      if (element.localName === 'template' && element.content) walk(element.content);
    }
  };
  walk(document);
  const base = document.querySelector('base[href]');
  return {
    attributes: found,
    base: base ? base.getAttribute('href') : null,
    resolved: addresses.map(resolve),
  };
}

// The address as the URL parser holds it before it is resolved, and whether it is
// root-relative (one slash or backslash, not two).
function cleaned(value) {
  const trimmed = value.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  return { text: trimmed, rootRelative: /^[\/\\](?![\/\\])/.test(trimmed) };
}

// A path as bytes in the form velmora_links_check prints its targets in: every byte but
// letters, digits, "-._~" and '/' percent-encoded.
function addressForm(encodedPath) {
  const bytes = [];
  for (let i = 0; i < encodedPath.length; ++i) {
    const c = encodedPath[i];
    if (c === '%' && /^[0-9a-fA-F]{2}$/.test(encodedPath.slice(i + 1, i + 3))) {
      bytes.push(parseInt(encodedPath.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      for (const b of Buffer.from(c, 'utf8')) bytes.push(b);
    }
  }
  return bytes.map((b) => {
    const c = String.fromCharCode(b);
    return /[A-Za-z0-9\-._~\/]/.test(c) ? c : `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
  }).join('');
}

// Whether a path of the folder (percent-encoded, as an address holds it) has a name that the
// preview server never serves: an escaped slash or backslash, a control byte, a ':', an empty
// name, a hidden one, one of dots, or one that ends in a dot or a blank.
function holdsUnservedName(encodedPath) {
  const names = encodedPath.split('/');
  return names.some((name, i) => {
    if (/%2f|%5c/i.test(name)) return true;
    if (name === '') return i < names.length - 1;
    const decoded = Buffer.from(addressForm(name).replace(/%([0-9A-F]{2})/g,
      (_, hex) => String.fromCharCode(parseInt(hex, 16))), 'latin1').toString('latin1');
    return /[\u0000-\u001f\u007f:]/.test(decoded) || /^[. ]+$/.test(decoded) ||
      (decoded[0] === '.' && decoded !== '.well-known') || /[. ]$/.test(decoded);
  });
}

function fragmentForm(fragment) {
  return fragment.replace(/%[0-9a-f]{2}/g, (escape) => escape.toUpperCase());
}

// Whether velmora's target `ours` for the link `value` agrees with Chromium's address
// `theirs`; null when it does, else why not.
function disagreement(ours, value, theirs, folderUrl, page) {
  try {
    new URL(theirs);
  } catch (error) {
    theirs = null; // an element gives its attribute's value back when it is no address
  }
  if (theirs === null) {
    return ours.verdict === 'external' || ours.verdict === 'broken' ? null
      : `Chromium finds no address, velmora ${ours.verdict}`;
  }
  const address = new URL(theirs);
  const { text, rootRelative } = cleaned(value);
  if (ours.verdict === 'external') {
    if (ours.scheme === '') {
      return address.host !== '' ? null : `velmora sees a host of its own, Chromium ${theirs}`;
    }
    return address.protocol === `${ours.scheme}:` ? null
      : `velmora sees the scheme ${ours.scheme}:, Chromium ${theirs}`;
  }
  if (ours.verdict === 'broken' && /drive/.test(ours.reason)) {
    return /^[a-z]:$/.test(address.protocol) ? null : `velmora sees a drive, Chromium ${theirs}`;
  }
  if (address.protocol !== 'file:' || address.host !== '') {
    return `velmora ${ours.verdict} ${ours.target}, Chromium ${theirs}`;
  }
  const hash = theirs.indexOf('#');
  let sitePath;
  if (address.pathname.startsWith(new URL(folderUrl).pathname)) {
    sitePath = address.pathname.slice(new URL(folderUrl).pathname.length);
  } else if (rootRelative) {
    // file:// takes it from the root of the disk; the preview server from the folder's root.
    // Whether its ".." go above that root, the URL parser says against a root of its own.
    const inside = new URL(text.slice(1), 'http://site.invalid/r/').pathname.startsWith('/r/');
    sitePath = inside ? address.pathname.slice(1) : null;
  } else {
    sitePath = null;
  }
  if (ours.verdict === 'broken') {
    if (/above the output folder/.test(ours.reason)) {
      return sitePath === null ? null : `velmora finds it above the folder, Chromium at ${sitePath}`;
    }
    // A name the preview server never serves: Chromium's address must hold one.
    return sitePath !== null && holdsUnservedName(sitePath) ? null
      : `velmora: ${ours.reason}; Chromium ${theirs}`;
  }
  if (sitePath === null) return `velmora ${ours.verdict} ${ours.target}, Chromium above the folder (${theirs})`;
  // A folder's address stands for its index.html.
  let target = ours.address;
  if (sitePath === '' || sitePath.endsWith('/') || ours.redirected) {
    target = target.replace(/(^|\/)index\.html$/, '$1');
    if (ours.redirected) target = target.replace(/\/$/, '');
  }
  if (addressForm(sitePath) !== target) {
    return `velmora ${ours.verdict} ${ours.address}, Chromium ${addressForm(sitePath)} (${theirs})`;
  }
  if (ours.verdict === 'missing') {
    // A link the check calls broken leads to no file where Chromium looks for it.
    let file = path.join(url.fileURLToPath(folderUrl), decodeURIComponent(sitePath));
    if (sitePath === '' || sitePath.endsWith('/')) file = path.join(file, 'index.html');
    if (fs.existsSync(file) && fs.statSync(file).isFile() && !ours.reason.includes('folder')) {
      return `velmora calls ${ours.address} missing, but Chromium's ${file} is a file`;
    }
  }
  const theirFragment = hash >= 0 ? theirs.slice(hash + 1) : null;
  const ourFragment = ours.fragment === null ? null : fragmentForm(ours.fragment);
  if ((theirFragment === null ? null : fragmentForm(theirFragment)) !== ourFragment) {
    return `fragments: velmora ${ourFragment}, Chromium ${theirFragment}`;
  }
  if (ours.verdict === 'same-page' && ours.target !== page) {
    return `velmora names the page itself, Chromium ${sitePath}`;
  }
  return null;
}

function linksOf(folder, pages) {
  const run = childProcess.spawnSync(linksCheck, ['--json', folder, ...pages],
    { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (run.status !== 0 && run.status !== 1) {
    throw new Error(`velmora_links_check ended with ${run.status}: ${run.stderr}`);
  }
  const byPage = new Map();
  for (const line of run.stdout.split('\n')) {
    if (!line) continue;
    const record = JSON.parse(line);
    if (!byPage.has(record.page)) byPage.set(record.page, { base: null, links: [] });
    if ('base' in record) {
      byPage.get(record.page).base = record.base;
    } else {
      byPage.get(record.page).links.push(record);
    }
  }
  return byPage;
}

async function checkPage(tab, folder, page, ours) {
  const folderUrl = url.pathToFileURL(folder + path.sep).href;
  await tab.goto(url.pathToFileURL(path.join(folder, page)).href, { waitUntil: 'domcontentloaded' });
  const many = ours.links.filter((link) => link.origin !== 'attribute');
  const theirs = await tab.evaluate(readInPage, many.map((link) => link.value));
  const problems = [];
  if (theirs.base !== ours.base) problems.push(`base: velmora ${ours.base}, Chromium ${theirs.base}`);
  // The attribute links are compared by what is written, not by their order: the tree
  // builder moves some elements (out of a table) and copies others (a formatting element left
  // open is made again in the next block), but a link is the same wherever it ends up.
  const key = (link) => `${link.element} ${link.attribute}=${link.value}`;
  const seen = new Map();
  for (const link of theirs.attributes) if (!seen.has(key(link))) seen.set(key(link), link);
  const single = ours.links.filter((link) => link.origin === 'attribute');
  const read = new Set(single.map(key));
  for (const link of single) {
    const match = seen.get(key(link));
    if (!match) {
      problems.push(`${link.place}: velmora reads ${key(link)}, which Chromium has not`);
      continue;
    }
    const why = disagreement(link, link.value, match.resolved, folderUrl, page);
    if (why) problems.push(`${link.place}: ${link.attribute}="${link.value}": ${why}`);
  }
  for (const [written] of seen) {
    if (!read.has(written)) problems.push(`Chromium has ${written}, which velmora does not read`);
  }
  many.forEach((link, i) => {
    const why = disagreement(link, link.value, theirs.resolved[i], folderUrl, page);
    if (why) problems.push(`${link.place}: ${link.origin} "${link.value}": ${why}`);
  });
  if (problems.length) throw new Error(`${problems.length} of ${ours.links.length} links:\n  ${problems.join('\n  ')}`);
  return ours.links.length;
}

function pagesIn(folder) {
  const pages = [];
  const walk = (dir, prefix) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(path.join(dir, entry.name), `${prefix}${entry.name}/`);
      else if (entry.isFile() && /\.html?$/.test(entry.name)) pages.push(prefix + entry.name);
    }
  };
  walk(folder, '');
  return pages.sort();
}

async function main() {
  const checks = new Checks();
  const made = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-links-browser-'));
  const { browser, close } = await launchBrowser(browserPath);
  try {
    for (const [name, text] of Object.entries(PAGES)) {
      fs.mkdirSync(path.dirname(path.join(made, name)), { recursive: true });
      fs.writeFileSync(path.join(made, name), text);
    }
    const sets = [{ folder: made, pages: Object.keys(PAGES).filter((p) => p.endsWith('.html')) }];
    if (siteOption) {
      const all = pagesIn(siteOption);
      const step = Math.max(all.length / sample, 1);
      const chosen = [];
      for (let i = 0; i < Math.min(sample, all.length); ++i) chosen.push(all[Math.floor(i * step)]);
      sets.push({ folder: path.resolve(siteOption), pages: chosen });
    }
    const tab = await browser.newPage();
    await tab.setJavaScriptEnabled(false);
    for (const { folder, pages } of sets) {
      const byPage = linksOf(folder, pages);
      for (const page of pages) {
        const ours = byPage.get(page) || { base: null, links: [] };
        await checks.check(`${folder === made ? '' : `${folder}/`}${page}: ${ours.links.length} links as Chromium resolves them`,
          () => checkPage(tab, folder, page, ours));
      }
    }
  } finally {
    await close();
    fs.rmSync(made, { recursive: true, force: true });
  }
  checks.finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
