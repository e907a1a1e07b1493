/*
 * Puts a live-reload client into HTML pages and holds that client's JavaScript. A tag carries the
 * page's path to the browser; injectReloadScript places it in a whole page, while BodyEndFinder
 * finds the same spot in a page that comes in pieces, keeping a short tail and a running offset
 * between calls. In the browser the script reads its page's path from the tag, opens a WebSocket
 * and acts on the JSON that ReloadState writes. Message fields and paths are therefore spelled out
 * on both the C++ and the JavaScript side, and have to change together.
 */
#include "serve/reload_script.h"

// Goes into the tag's src attribute without escaping, so it must stay free of quotes and other
// characters that HTML treats specially.
const char kLiveReloadScriptPath[] = "/.velmora-live/reload.js";
// The script repeats this path as a literal when it builds its WebSocket address, so a change here
// needs the same change there. A client that loses the socket tries again after 250, 500, 1000 and
// then 2000 ms, and starts from 250 again once a connection opens.
const char kLiveReloadEventsPath[] = "/.velmora-live/events";

namespace {

// Reads the input once and writes to a separate string, so the '&' of an entity just added is not
// escaped again: a"b&c becomes a&quot;b&amp;c. Bytes above ASCII pass through unchanged, which
// keeps UTF-8 paths whole.
std::string escapeAttribute(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Must be lower-case, because the searches lower only the page's bytes before comparing. The '>'
// is left out so that "</body >" matches too.
const char kBodyEnd[] = "</body";
// sizeof counts the terminating NUL as well, hence the 1 taken off: 7 - 1 = 6.
const size_t kBodyEndLength = sizeof kBodyEnd - 1;

// Changes A to Z only, whatever the locale, and gives one byte for each byte, so an offset found
// in lowered text is also the offset in the page as it was given.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the last "</body" of `html` begins, in any letter case; npos when there is none.
std::string::size_type lastBodyEnd(const std::string& html) {
  // Here `at` is the end of the candidate, not its start: the unsigned counter then stops at 6
  // instead of wrapping below zero, and a page shorter than 6 bytes skips the loop. In
  // "<p></body>" the end 10 gives start 4, no match; the end 9 gives start 3, which is returned.
  for (std::string::size_type at = html.size(); at >= kBodyEndLength; --at) {
    std::string::size_type start = at - kBodyEndLength;
    bool same = true;
    for (std::string::size_type i = 0; i < kBodyEndLength && same; ++i) {
      same = lowerAscii(html[start + i]) == kBodyEnd[i];
    }
    // The scan runs from the back, so the first match met is the last one in the page.
    if (same) return start;
  }
  return std::string::npos;
}

// The client. It knows its own page from the tag's data-page, and takes two messages:
//   {"type":"hello","server":ID,"round":N,"failed":[...]}  on every (re)connection
//   {"type":"round","round":N,"changed":[PATH...],"failed":[{"page":PATH,"round":N,
//    "lines":[...]}...]}
// "failed" lists every page whose last round failed ("" for a failure of no one page), with the
// round it last failed in. A tab whose page changed reloads; a changed stylesheet is swapped in
// place; a failed page shows the failure's lines over its last good version, as text, until a
// good round clears them or the reader closes them (a later failure shows again). While the
// connection is lost a small sign says so; the client connects again, and reloads when the
// server is a new one or rounds passed.
const char kScript[] = R"js((function () {
  'use strict';
  if (window.__velmoraLive) return;
  var tag = document.currentScript;
  var page = (tag && tag.getAttribute('data-page')) || '';
  var live = window.__velmoraLive = { page: page, connected: false, rounds: 0 };
  var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  var endpoint = scheme + location.host + '/.velmora-live/events';
  var server = null, round = -1, delay = 250, overlay = null, offline = null, leaving = false;
  // The failure the reader closed: its page and the round it failed in.
  var closed = null;

  // The path in the served folder of a URL of this server; null for another server's.
  function pathOf(url) {
    var u;
    try { u = new URL(url, location.href); } catch (e) { return null; }
    if (u.origin !== location.origin) return null;
    var p;
    try { p = decodeURIComponent(u.pathname); } catch (e) { p = u.pathname; }
    p = p.replace(/^\/+/, '');
    if (p === '' || p.charAt(p.length - 1) === '/') p += 'index.html';
    return p;
  }

  function failureOf(failed) {
    for (var i = 0; i < failed.length; i++) {
      if (failed[i].page === page || failed[i].page === '') return failed[i];
    }
    return null;
  }

  function showOverlay(failure) {
    if (!overlay) {
      overlay = document.createElement('div');
      overlay.id = 'velmora-overlay';
      overlay.setAttribute('role', 'alert');
      overlay.style.cssText = 'all:initial;position:fixed;z-index:2147483647;left:0;right:0;' +
        'top:0;max-height:60vh;overflow:auto;box-sizing:border-box;padding:12px 44px 12px 16px;' +
        'background:#fff4f4;color:#1a1a1a;border-bottom:3px solid #c00;' +
        'font:13px/1.45 ui-monospace,Menlo,Consolas,monospace;box-shadow:0 2px 12px #0004';
      var close = document.createElement('button');
      close.id = 'velmora-overlay-close';
      close.type = 'button';
      close.title = 'Close (it shows again when the page fails again)';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u00d7';
      close.style.cssText = 'all:initial;position:absolute;top:6px;right:8px;width:28px;' +
        'height:28px;text-align:center;cursor:pointer;border-radius:4px;color:#c00;' +
        'font:bold 20px/28px sans-serif';
      close.addEventListener('click', function () {
        closed = overlay && overlay.velmoraFailure;
        hideOverlay();
      });
      overlay.appendChild(close);
      var title = document.createElement('div');
      title.style.cssText = 'all:initial;display:block;font:bold 13px sans-serif;color:#c00;' +
        'margin-bottom:8px';
      title.textContent = 'This page was not remade; it shows its last good version.';
      var text = document.createElement('pre');
      text.className = 'velmora-overlay-lines';
      text.style.cssText = 'all:initial;display:block;white-space:pre-wrap;' +
        'font:13px/1.45 ui-monospace,Menlo,Consolas,monospace;color:#1a1a1a';
      overlay.appendChild(title);
      overlay.appendChild(text);
    }
    overlay.velmoraFailure = { page: failure.page, round: failure.round };
    // Text, never markup: a message line may hold any characters.
    overlay.lastChild.textContent = (failure.lines || []).map(function (line) {
      return String(line).replace(/\x1b\[[0-9;]*[A-Za-z]/g, '');
    }).join('\n');
    if (!overlay.isConnected) (document.body || document.documentElement).appendChild(overlay);
  }

  function hideOverlay() {
    if (overlay) overlay.remove();
    overlay = null;
  }

  function swapStylesheet(path) {
    var links = document.querySelectorAll('link[rel~="stylesheet"][href]');
    for (var i = 0; i < links.length; i++) {
      var link = links[i];
      if (link.hasAttribute('data-velmora-replaced') || pathOf(link.href) !== path) continue;
      var u = new URL(link.href);
      u.searchParams.set('velmora-reload', String(Date.now()) + '-' + round);
      var fresh = link.cloneNode(false);
      fresh.href = u.href;
      link.setAttribute('data-velmora-replaced', '');
      var drop = function (old) { return function () { old.remove(); }; }(link);
      fresh.addEventListener('load', drop);
      fresh.addEventListener('error', drop);
      link.parentNode.insertBefore(fresh, link.nextSibling);
    }
  }

  // True when the page shows the file `path` by a script or an image of its own.
  function pageUses(path) {
    var used = document.querySelectorAll('script[src], img[src]');
    for (var i = 0; i < used.length; i++) {
      if (pathOf(used[i].src) === path) return true;
    }
    return false;
  }

  function showFailures(failed) {
    var failure = failureOf(failed || []);
    if (!failure) {
      closed = null;
      hideOverlay();
    } else if (!closed || closed.page !== failure.page || closed.round !== failure.round) {
      closed = null;
      showOverlay(failure);
    }
    return failure !== null;
  }

  // The sign of a lost connection: small, in a corner, over the page.
  function showOffline(lost) {
    if (!lost || leaving) {
      if (offline) offline.remove();
      offline = null;
      return;
    }
    if (!offline) {
      offline = document.createElement('div');
      offline.id = 'velmora-offline';
      offline.setAttribute('role', 'status');
      offline.textContent = 'Preview server not connected: this page will not reload';
      offline.style.cssText = 'all:initial;position:fixed;z-index:2147483647;right:8px;' +
        'bottom:8px;padding:4px 10px;border-radius:12px;background:#333;color:#fff;' +
        'opacity:0.85;font:12px/1.4 sans-serif;pointer-events:none';
    }
    if (!offline.isConnected) (document.body || document.documentElement).appendChild(offline);
  }

  function reloadPage() {
    leaving = true;
    showOffline(false);
    location.reload();
  }

  function onRound(message) {
    round = message.round;
    live.rounds++;
    var changed = message.changed || [];
    var failed = showFailures(message.failed);
    var reload = false;
    for (var i = 0; i < changed.length; i++) {
      var path = changed[i];
      if (path === page) reload = !failed;
      else if (/\.css$/i.test(path)) swapStylesheet(path);
      else if (pageUses(path)) reload = true;
    }
    if (reload) reloadPage();
  }

  function onHello(message) {
    var missed = server !== null && (message.server !== server || message.round !== round);
    server = message.server;
    round = message.round;
    // Pages may have changed while the connection was down.
    if (missed) { reloadPage(); return; }
    showFailures(message.failed);
  }

  function connect() {
    var socket;
    try { socket = new WebSocket(endpoint); } catch (e) { showOffline(true); retry(); return; }
    socket.onopen = function () { delay = 250; live.connected = true; showOffline(false); };
    socket.onmessage = function (event) {
      var message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      if (message.type === 'hello') onHello(message);
      else if (message.type === 'round') onRound(message);
    };
    socket.onclose = function () { live.connected = false; showOffline(true); retry(); };
  }

  function retry() {
    setTimeout(connect, delay);
    delay = Math.min(delay * 2, 2000);
  }

  // A page that is being left loses its connection as it goes: no sign for that.
  window.addEventListener('pagehide', function () { leaving = true; });
  window.addEventListener('pageshow', function () { leaving = false; });
  connect();
})();
)js";

}  // namespace

// The script compares data-page, character for character, with the paths in the server's messages,
// so `page` has to be spelled as clientPath would spell it: "docs/a.html", not "/docs/a.html".
// With another spelling the tab would not recognise its own page in a round.
std::string reloadScriptTag(const std::string& page) {
  return std::string("<script src=\"") + kLiveReloadScriptPath + "\" data-page=\"" +
         escapeAttribute(page) + "\"></script>";
}

// For "<p></body>" the offset is 3, and the result is "<p>", the tag, then "</body>". The page's
// own bytes are all kept, in order; an empty page yields the tag alone.
std::string injectReloadScript(const std::string& html, const std::string& page) {
  std::string tag = reloadScriptTag(page);
  std::string::size_type at = lastBodyEnd(html);
  if (at == std::string::npos) return html + tag;
  return html.substr(0, at) + tag + html.substr(at);
}

// Pieces must come in page order, but may be cut anywhere. With "<p></bo" and then "dy>", the
// first call finds nothing and keeps "></bo"; the second searches "></body>", which starts at
// offset 7 - 5 = 2, finds the match at 1 and records 3, the offset in the whole page.
void BodyEndFinder::feed(const char* data, size_t size) {
  // The last bytes of before, then this piece: "</body" cannot overlap itself, so the last
  // match found going forward is the last one.
  std::string window = tail_;
  // fed_ already counts the tail's bytes, so the window begins that much earlier. The tail is
  // never longer than what was fed, so the subtraction cannot wrap.
  const uint64_t windowStart = fed_ - tail_.size();
  window.reserve(tail_.size() + size);
  // Only the new bytes need lowering; the tail was lowered when it was first fed.
  for (size_t i = 0; i < size; ++i) window += lowerAscii(data[i]);
  for (std::string::size_type at = window.find(kBodyEnd); at != std::string::npos;
       at = window.find(kBodyEnd, at + 1)) {
    // A later match overwrites an earlier one, and a piece without a match leaves the earlier
    // result standing.
    last_ = windowStart + at;
  }
  fed_ += size;
  // Five bytes are enough to complete a match that lacks only its last byte, and too few to hold a
  // whole match, so none is found twice. A shorter window is kept entire, which lets a match build
  // up even from pieces of one byte.
  size_t keep = window.size() < kBodyEndLength - 1 ? window.size() : kBodyEndLength - 1;
  tail_ = window.substr(window.size() - keep);
}

// The string is built on the first call, which C++ makes safe between threads, and later calls
// return the same object, so a caller may keep the reference instead of copying the script.
const std::string& reloadScriptSource() {
  static const std::string source = kScript;
  return source;
}
