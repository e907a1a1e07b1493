'use strict';
// A site served by the preview server's test driver (tests/serve/serve_driver.cc): the test
// writes the made pages itself and announces each round on the driver's input. Another site
// with the same methods (one that velmora makes and serves) can stand in for it.
//
//   const site = await DriverSite.start(driverPath);
//   site.url(name)                        the page's address
//   await site.writePage(name, html)      a round that remade `name`
//   await site.writeFile(name, bytes)     a round that remade `name` (a stylesheet, say)
//   await site.failPage(name, lines)      a round in which `name` failed with these lines
//   await site.restart()                  a new server on the same port
//   await site.stop()                     the server's status (0 after a clean stop)

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

class DriverSite {
  constructor(driver, folder) {
    this.driver = driver;
    this.folder = folder;
    this.port = 0;
  }

  static async start(driver, files) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-browser-site-'));
    for (const [name, text] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      fs.writeFileSync(path.join(folder, name), text);
    }
    const site = new DriverSite(driver, folder);
    await site.launch('127.0.0.1:0');
    return site;
  }

  async launch(listen) {
    this.child = childProcess.spawn(this.driver, [this.folder, listen], {
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    this.exited = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
    this.lines = readline.createInterface({ input: this.child.stdout })[Symbol.asyncIterator]();
    this.rounds = 0;
    const first = await this.nextLine();
    const match = /^serving at http:\/\/127\.0\.0\.1:(\d+)\/$/.exec(first);
    if (!match) throw new Error(`the driver did not start: ${first}`);
    this.port = Number(match[1]);
    console.log(`serve_driver ${this.folder} listens on port ${this.port}`);
  }

  async nextLine() {
    const next = await this.lines.next();
    if (next.done) throw new Error('the driver ended');
    return next.value;
  }

  url(name) {
    return `http://127.0.0.1:${this.port}/${name}`;
  }

  async announce(commands) {
    this.child.stdin.write([...commands, 'round', ''].join('\n'));
    const answer = await this.nextLine();
    this.rounds += 1;
    if (answer !== `round ${this.rounds}`) throw new Error(`the driver said ${answer}`);
  }

  // The file first, then the round that names it: as the watch loop announces a round once
  // its files are in place.
  async writeFile(name, text) {
    fs.writeFileSync(path.join(this.folder, name), text);
    await this.announce([`changed ${name}`]);
  }

  async writePage(name, html) {
    await this.writeFile(name, html);
  }

  async failPage(name, lines) {
    await this.announce([`failed ${name}`, ...lines.map((line) => `line ${line}`)]);
  }

  async stop() {
    this.child.stdin.end('stop\n');
    return this.exited;
  }

  async restart() {
    const status = await this.stop();
    if (status !== 0) throw new Error(`the driver ended with status ${status}`);
    await this.launch(`127.0.0.1:${this.port}`);
  }

  remove() {
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

module.exports = { DriverSite };
