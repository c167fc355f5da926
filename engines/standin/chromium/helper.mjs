// The Chromium side of the WebView2 stand-in: runs Debian's Chromium over
// its DevTools pipe and speaks line-delimited JSON with the stand-in's
// WebView2LoaderWin64.dll (a Windows program under Wine) over TCP on
// 127.0.0.1.
//
// As WebView2 does, programs that name the same user data folder (--profile)
// share one browser on one persistent profile: the first helper for a
// profile runs Chromium and serves every program of that profile (each gets
// a page of its own); a later helper joins it and relays its program's
// lines. The browser ends when the last program's connection closes.
//
// Usage: node helper.mjs --connect PORT [--profile DIR] [--width W]
//                        [--height H] [--headed] [--chromium PATH]
//
// From the program (one JSON object a line, "op"):
//   navigate {url} | addScript {source} | execute {id, script} | post {json}
//   | postString {text} | respond {requestId, status, reason, headers, body}
//   | continue {requestId} | fail {requestId} | newWindow {id, handled}
//   | reload | bounds {width, height} | capture {id} | screencast {on}
//   | mouse {type, x, y, button, clickCount, deltaX, deltaY, modifiers}
//   | key {type, key, code, text, virtualKey, modifiers} | processes {id}
//   | devtools {id, method, params (JSON text)}
//   | chooseFiles {selector, files} | close | alive (every 2 s)
// To the program ("ev"):
//   ready {version, pids} | request {requestId, url, method, headers,
//   resourceType, mainDocument, body (base64)} | sourceChanged {url} | contentLoading
//   {errorPage} | navigationCompleted {success, errorText} | message {source,
//   json, files (paths of File objects posted beside it)} | frameMessage {source} | title {title} | newWindow {id, url,
//   userGesture} | windowCloseRequested | executed {id, json, error}
//   | captured {id, png} | frame {jpeg, width, height} | processFailed {kind}
//   | processes {id, list: [{type, id}]} | devtools {id, json | error}
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const BINDING = '__vantrelHost';

// Runs in every document and frame before the page's own scripts: the
// page-side object WebView2 offers (window.chrome.webview), window.open and
// window.close as the host sees them, and the title, all reported through
// the binding. Where a message comes from is told by the browser, never by
// the page.
const PAGE_SCRIPT = `(() => {
  const host = window.${BINDING};
  if (typeof host !== 'function') return;
  delete window.${BINDING};
  // "kind NUL text": nothing the page can redefine (toJSON, JSON) shapes it.
  const stringify = JSON.stringify, parse = JSON.parse;
  const send = (kind, text) => host(kind + '\\u0000' + (text === undefined ? '' : String(text)));
  const target = new EventTarget();
  // Objects posted beside a message wait here for the helper, which asks
  // the browser for the files' paths (only it knows them).
  const held = new Map();
  let nextHeld = 1;
  const webview = {
    postMessage(data) { send('message', stringify(data)); },
    postMessageWithAdditionalObjects(data, objects) {
      if (objects === null || objects === undefined || typeof objects.length !== 'number') {
        throw new TypeError('postMessageWithAdditionalObjects needs an array-like list of objects');
      }
      const id = nextHeld++;
      held.set(id, Array.from(objects));
      send('messageWithObjects', id + '\u0000' + stringify(data));
    },
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
  };
  window.chrome = Object.assign(window.chrome || {}, { webview });
  Object.defineProperty(window, '__vantrelTakeObjects', {
    value: (id) => { const list = held.get(id) || []; held.delete(id); return list; },
  });
  Object.defineProperty(window, '__vantrelDeliver', {
    value: (json) => target.dispatchEvent(new MessageEvent('message', { data: parse(json) })),
  });
  // The host decides about a new window; a handled one gives the page null
  // at once, as WebView2 does.
  const gesture = () => Boolean(navigator.userActivation && navigator.userActivation.isActive);
  window.open = function (url) {
    let address = 'about:blank';
    try { if (url !== undefined && url !== '') address = new URL(String(url), location.href).href; } catch { address = String(url); }
    send('open', (gesture() ? '1' : '0') + address);
    return null;
  };
  if (window !== window.top) return;
  window.close = () => send('close');
  let title = null;
  const report = () => { if (document.title !== title) { title = document.title; send('title', title); } };
  new MutationObserver(report).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('DOMContentLoaded', report);
})();`;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const port = Number(option('--connect', '0'));
const width = Number(option('--width', '1024'));
const height = Number(option('--height', '768'));
const headed = process.argv.includes('--headed');
const chromiumPath = option('--chromium', '/usr/lib/chromium/chromium');
const profile = option('--profile', '');

// Messages ended by one byte (a line feed, a NUL) in a stream of chunks:
// each chunk is searched once and copied once, so a message of many
// megabytes (a request's body) costs its size, and a character split
// between chunks stays whole.
function splitter(end, onMessage) {
  let parts = [];
  return (chunk) => {
    let start = 0;
    for (let stop; (stop = chunk.indexOf(end, start)) >= 0; start = stop + 1) {
      parts.push(chunk.subarray(start, stop));
      const message = parts.length === 1 ? parts[0] : Buffer.concat(parts);
      parts = [];
      onMessage(message);
    }
    if (start < chunk.length) parts.push(chunk.subarray(start));
  };
}

// Lines of JSON over a socket.
function lineReader(socket, onLine) {
  socket.on('data', splitter(10, (bytes) => {
    const line = bytes.toString('utf8');
    if (line.trim()) onLine(line);
  }));
}

// --- One browser per profile ---------------------------------------------------

// An abstract socket (Linux): it goes with the process that listens, so no
// stale file can keep a later helper out.
const sharingAddress = (dir) => `\0vantrel-standin-${createHash('sha256').update(path.resolve(dir)).digest('hex').slice(0, 32)}`;

function quit(code) {
  setTimeout(() => process.exit(code), 50);
}

// How this helper's life went, for a test whose run left something
// behind: appended to the file VANTREL_STANDIN_HELPER_LOG names, if any.
const startedAt = Date.now();
const lifeLog = process.env.VANTREL_STANDIN_HELPER_LOG || '';
function note(text) {
  if (!lifeLog) return;
  try {
    appendFileSync(lifeLog, `helper ${process.pid} +${Date.now() - startedAt} ms: ${text}\n`);
  } catch { /* no log */ }
}

const program = net.connect(port, '127.0.0.1');
program.setNoDelay(true);
// Until serve() or relay() takes the connection over (and handles its
// end), its end ends this helper.
let handedOver = false;
program.on('error', (error) => note(`program connection: ${error.message}`));
program.on('close', () => { if (!handedOver) quit(1); });
program.once('connect', () => {
  if (!profile) return serve(null);
  mkdirSync(profile, { recursive: true });
  joinOrServe(sharingAddress(profile), 0);
});

// A helper whose browser is closing turns joiners away until its browser
// has ended (the profile is its until then): they try again, for up to 15 s.
function joinOrServe(address, attempt) {
  const again = () => {
    if (attempt < 150) setTimeout(() => joinOrServe(address, attempt + 1), 100);
    else quit(1);
  };
  const peer = net.connect(address);
  peer.once('connect', () => {
    peer.removeAllListeners('error');
    peer.on('error', () => {});  // its close follows
    relay(peer, again);
  });
  peer.once('error', () => {
    // Nobody serves this profile yet: this helper will.
    const server = net.createServer();
    server.once('error', again);
    server.listen(address, () => serve(server));
  });
}

// Relays this helper's program to the helper that serves its profile;
// `turnedAway` when that helper closes the connection before its ready line.
function relay(peer, turnedAway) {
  const closedFirst = () => turnedAway();
  peer.once('close', closedFirst);
  peer.once('data', (chunk) => {
    peer.removeListener('close', closedFirst);
    peer.pause();
    peer.unshift(chunk);
    relayReady(peer);
    peer.resume();
  });
}

function relayReady(peer) {
  handedOver = true;
  program.pipe(peer);
  // The ready line says which helper is this program's: this one.
  let first = true;
  lineReader(peer, (line) => {
    if (first) {
      first = false;
      const ready = JSON.parse(line);
      if (ready.pids) ready.pids = { ...ready.pids, server: ready.pids.helper, helper: process.pid };
      line = JSON.stringify(ready);
    }
    program.write(line + '\n');
  });
  peer.on('close', () => { program.end(); quit(0); });
  peer.on('error', () => { program.destroy(); quit(1); });
  program.on('close', () => { peer.end(); quit(0); });
}

// --- The browser and its programs ---------------------------------------------

let chromium = null;
let ending = false;
let closing = false;
let version = '';
let nextId = 1;
const pending = new Map();
const handlers = new Map();
const clients = new Set();
const sessions = new Map();  // page session id -> client
const byTarget = new Map();  // page target id -> client
let temporaryProfile = '';

const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
  if (!chromium) return reject(new Error('no browser'));
  const id = nextId++;
  pending.set(id, { resolve, reject });
  const message = { id, method, params };
  if (sessionId) message.sessionId = sessionId;
  chromium.stdio[3].write(JSON.stringify(message) + '\0');
});
const on = (method, handler) => handlers.set(method, handler);

// Closes the browser as a person would, so that it writes what pages stored
// to the profile; ends it after a grace period.
async function closeBrowser() {
  closing = true;
  note('the last program went: closing the browser');
  const exited = new Promise((resolve) => chromium.once('exit', resolve));
  send('Browser.close').catch(() => {});
  const closed = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
  if (!closed) note('the browser did not close within 5 s: killing it');
  end(0);
}

function end(code) {
  if (ending) return;
  ending = true;
  try { chromium.kill('SIGKILL'); } catch { /* already gone */ }
  if (temporaryProfile) {
    try { rmSync(temporaryProfile, { recursive: true, force: true }); } catch { /* best effort */ }
  }
  for (const client of clients) client.socket.end();
  program.end();
  quit(code);
}

async function serve(server) {
  handedOver = true;
  // Programs that join while the browser starts wait for it.
  let browserReady;
  const started = new Promise((resolve) => { browserReady = resolve; });
  if (server) {
    server.on('connection', (socket) => {
      if (closing || ending) return socket.destroy();
      const client = new Client(socket);
      started.then(() => client.open(null)).catch(() => socket.destroy());
    });
  }
  const userDataDir = profile ? path.join(profile, 'EBWebView') : (temporaryProfile = mkdtempSync(path.join(os.tmpdir(), 'vantrel-chromium-')));
  const args = [
    '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`, '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--password-store=basic',
    '--disable-logging', `--window-size=${width},${height}`, '--autoplay-policy=no-user-gesture-required',
    // WebView2 blocks no popup: it asks the host (NewWindowRequested).
    '--disable-popup-blocking',
  ];
  if (!headed) args.push('--headless');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // A test's own switches (for example to accept a test server's certificate).
  args.push(...(process.env.VANTREL_STANDIN_CHROMIUM_ARGS || '').split(/\s+/).filter(Boolean));
  args.push('about:blank');
  chromium = spawn(chromiumPath, args, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  chromium.on('exit', (code, signal) => {
    if (!ending) note(`the browser ended (${signal || code})`);
    if (!ending && !closing) for (const client of clients) client.emit({ ev: 'processFailed', kind: 0 });
    if (!closing) end(0);
  });
  chromium.on('error', () => {
    for (const client of clients) client.emit({ ev: 'processFailed', kind: 0 });
    end(1);
  });

  chromium.stdio[4].on('data', splitter(0, (bytes) => {
    const message = JSON.parse(bytes.toString('utf8'));
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(message.error.message)); else resolve(message.result);
    } else if (message.method && handlers.has(message.method)) {
      Promise.resolve(handlers.get(message.method)(message.params, message.sessionId)).catch(() => {});
    }
  }));

  const own = new Client(program);
  try {
    await send('Target.setDiscoverTargets', { discover: true });
    const { targetInfos } = await send('Target.getTargets');
    await send('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
    // New targets wait until resumed: a popup until the program decides,
    // every other one (service and shared workers, frames) at once.
    await send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true });
    ({ product: version } = await send('Browser.getVersion'));
    await own.open(targetInfos.find((t) => t.type === 'page').targetId);
  } catch (error) {
    own.emit({ ev: 'processFailed', kind: 0, error: String(error.message) });
    return end(1);
  }
  browserReady();
  setInterval(dropSilentPrograms, 1000).unref();
}

// A program says "alive" every 2 s. Under Wine its end of the connection
// belongs to the Wine server, which may hold it open after the program
// has gone: a program silent for this long counts as gone, so that no
// browser outlives the run that started it.
const SILENCE_MS = 15000;
function dropSilentPrograms() {
  const now = Date.now();
  for (const client of clients) {
    if (client.lastHeard && now - client.lastHeard > SILENCE_MS && !client.socket.destroyed) {
      note(`a program was silent for ${now - client.lastHeard} ms: taken as gone`);
      client.socket.destroy();
    }
  }
}

// One program's page.
class Client {
  constructor(socket) {
    this.socket = socket;
    this.session = null;
    this.target = null;
    this.mainFrame = null;
    this.mainUrl = '';
    this.frames = new Set();
    this.contexts = new Map();  // execution context id -> frame id
    this.requestedUrl = '';
    this.failure = null;
    this.heldPopups = new Map();  // target id -> session of a paused popup
    this.size = { width, height };
    this.screencasting = false;
    this.crashReported = false;
    this.navigating = false;
    this.scriptsWaiting = [];
    this.nextWindow = 1;
    this.scriptWindows = new Map();  // id -> address of a script's window.open
    this.messages = Promise.resolve();  // messages leave in the order the page posted them
    this.lastHeard = 0;  // when the program last sent a line (0: not yet)
    clients.add(this);
    lineReader(socket, (line) => {
      this.lastHeard = Date.now();
      const message = JSON.parse(line);
      const operation = operations[message.op];
      if (operation) Promise.resolve(operation(this, message)).catch(() => {});
    });
    socket.on('close', () => this.gone());
    socket.on('error', () => {});
  }

  emit(event) {
    if (this.socket.writable) this.socket.write(JSON.stringify(event) + '\n');
  }

  // Emits the event `make` resolves to after every message posted before it.
  emitInOrder(make) {
    this.messages = this.messages.then(make).then((event) => this.emit(event), () => {});
  }

  // Takes the browser's first page, or makes one.
  async open(targetId) {
    if (!targetId) ({ targetId } = await send('Target.createTarget', { url: 'about:blank' }));
    this.target = targetId;
    this.mainFrame = targetId;
    this.frames.add(targetId);
    byTarget.set(targetId, this);
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    this.session = sessionId;
    sessions.set(sessionId, this);
    for (const domain of ['Page', 'Runtime', 'Network', 'Inspector']) await send(`${domain}.enable`, {}, sessionId);
    await send('Runtime.addBinding', { name: BINDING }, sessionId);
    await send('Page.addScriptToEvaluateOnNewDocument', { source: PAGE_SCRIPT }, sessionId);
    await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false }, sessionId);
    this.emit({ ev: 'ready', version, pids: { helper: process.pid, browser: chromium.pid } });
  }

  // The program went: its page goes, and with the last one the browser.
  gone() {
    if (!clients.delete(this)) return;
    sessions.delete(this.session);
    byTarget.delete(this.target);
    if (clients.size === 0) return closeBrowser();
    send('Target.closeTarget', { targetId: this.target }).catch(() => {});
  }

  reportCrash() {
    if (this.crashReported) return;
    this.crashReported = true;
    this.emit({ ev: 'processFailed', kind: 1 });
  }

  async startScreencast() {
    await send('Page.startScreencast', { format: 'jpeg', quality: 80, maxWidth: this.size.width,
      maxHeight: this.size.height, everyNthFrame: 1 }, this.session);
  }
}

// The program a request is for: the one whose page has the frame, else the
// one showing the request's origin (workers), else the first.
function clientOfRequest(params) {
  for (const client of clients) if (client.frames.has(params.frameId)) return client;
  let origin = '';
  try { origin = new URL(params.request.url).origin; } catch { /* none */ }
  for (const client of clients) {
    try { if (origin && new URL(client.mainUrl).origin === origin) return client; } catch { /* none */ }
  }
  return clients.values().next().value;
}

on('Fetch.requestPaused', (p) => {
  const client = clientOfRequest(p);
  if (!client) return send('Fetch.continueRequest', { requestId: p.requestId });
  // A request's content (a POST's) as Chromium gives it: in entries of
  // bytes, passed on whole as one base64 text.
  const entries = p.request.postDataEntries || [];
  const body = entries.length
    ? Buffer.concat(entries.map((e) => Buffer.from(e.bytes || '', 'base64'))).toString('base64')
    : (p.request.postData ? Buffer.from(p.request.postData, 'utf8').toString('base64') : '');
  client.emit({
    ev: 'request', requestId: p.requestId, url: p.request.url, method: p.request.method,
    headers: p.request.headers, resourceType: p.resourceType,
    mainDocument: p.resourceType === 'Document' && p.frameId === client.mainFrame, body,
  });
});
on('Runtime.executionContextCreated', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client && p.context.auxData && p.context.auxData.isDefault) client.contexts.set(p.context.id, p.context.auxData.frameId);
});
on('Runtime.executionContextsCleared', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client) client.contexts.clear();
});
on('Runtime.bindingCalled', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (!client || p.name !== BINDING) return;
  const cut = p.payload.indexOf('\u0000');
  if (cut < 0) return;
  const kind = p.payload.slice(0, cut), text = p.payload.slice(cut + 1);
  const topLevel = client.contexts.get(p.executionContextId) === client.mainFrame;
  if (kind === 'message' || kind === 'messageWithObjects') {
    // The web view's event is for the top-level document only; frames have their own.
    const source = client.mainUrl;
    if (!topLevel) return client.emitInOrder(() => ({ ev: 'frameMessage', source }));
    if (kind === 'message') return client.emitInOrder(() => ({ ev: 'message', source, json: text }));
    const cut2 = text.indexOf('\u0000');
    const held = Number(text.slice(0, cut2));
    client.emitInOrder(async () => ({ ev: 'message', source, json: text.slice(cut2 + 1),
      files: await postedFiles(sessionId, p.executionContextId, held) }));
  } else if (kind === 'open') {
    const id = `script-${client.nextWindow++}`;
    const url = text.slice(1);
    client.scriptWindows.set(id, url);
    client.emit({ ev: 'newWindow', id, url, userGesture: text[0] === '1' });
  } else if (topLevel && kind === 'title') {
    client.emit({ ev: 'title', title: text });
  } else if (topLevel && kind === 'close') {
    client.emit({ ev: 'windowCloseRequested' });
  }
});
// The paths of the objects a page posted beside a message: a File's path
// comes from the browser (DOM.getFileInfo); anything else is null.
async function postedFiles(sessionId, contextId, held) {
  const list = await send('Runtime.evaluate', { expression: `window.__vantrelTakeObjects(${held})`, contextId },
    sessionId);
  if (!list.result || !list.result.objectId) return [];
  const { result: properties } = await send('Runtime.getProperties', { objectId: list.result.objectId, ownProperties: true },
    sessionId);
  const entries = properties.filter((property) => /^\d+$/.test(property.name))
    .sort((a, b) => Number(a.name) - Number(b.name));
  const paths = [];
  for (const entry of entries) {
    const value = entry.value || {};
    if (value.className !== 'File' || !value.objectId) {
      paths.push(null);
      continue;
    }
    try {
      const { path: filePath } = await send('DOM.getFileInfo', { objectId: value.objectId }, sessionId);
      paths.push(filePath || null);
    } catch {
      paths.push(null);
    }
  }
  send('Runtime.releaseObject', { objectId: list.result.objectId }, sessionId).catch(() => {});
  return paths;
}

// A failed main document shows Chromium's error page: the program sees the
// address it asked for, an error page and an unsuccessful navigation.
on('Network.loadingFailed', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client && p.type === 'Document' && !p.canceled) client.failure = p.errorText;
});
on('Network.requestWillBeSent', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client && p.type === 'Document' && p.frameId === client.mainFrame) {
    client.requestedUrl = p.request.url;
    client.failure = null;
  }
});
on('Page.frameAttached', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client) client.frames.add(p.frameId);
});
on('Page.frameNavigated', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (!client) return;
  client.frames.add(p.frame.id);
  if (p.frame.parentId) return;
  client.mainFrame = p.frame.id;
  const errorPage = p.frame.url.startsWith('chrome-error:');
  if (errorPage) client.failure = client.failure || 'net::ERR_FAILED';
  client.mainUrl = errorPage ? client.requestedUrl : p.frame.url + (p.frame.urlFragment || '');
  client.emit({ ev: 'sourceChanged', url: client.mainUrl });
  client.emit({ ev: 'contentLoading', errorPage });
  client.navigating = false;
  flushScripts(client);
});
on('Page.navigatedWithinDocument', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client && p.frameId === client.mainFrame) {
    client.mainUrl = p.url;
    client.emit({ ev: 'sourceChanged', url: client.mainUrl });
  }
});
on('Page.loadEventFired', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (!client) return;
  client.emit(client.failure ? { ev: 'navigationCompleted', success: false, errorText: client.failure }
    : { ev: 'navigationCompleted', success: true });
  client.failure = null;
});
on('Page.screencastFrame', (p, sessionId) => {
  send('Page.screencastFrameAck', { sessionId: p.sessionId }, sessionId).catch(() => {});
  const client = sessions.get(sessionId);
  if (client) client.emit({ ev: 'frame', jpeg: p.data, width: p.metadata.deviceWidth, height: p.metadata.deviceHeight });
});
on('Target.attachedToTarget', async (p) => {
  if (!p.waitingForDebugger) return;
  const opener = p.targetInfo.type === 'page' && byTarget.get(p.targetInfo.openerId);
  if (opener) {
    // A window the page opened without a script (a link, a form): held
    // until the program decides.
    opener.heldPopups.set(p.targetInfo.targetId, p.sessionId);
    opener.emit({ ev: 'newWindow', id: p.targetInfo.targetId, url: p.targetInfo.url, userGesture: true });
    return;
  }
  await send('Runtime.runIfWaitingForDebugger', {}, p.sessionId);
});
// The page's renderer died: reported once, by whichever event comes first.
on('Inspector.targetCrashed', (p, sessionId) => {
  const client = sessions.get(sessionId);
  if (client) client.reportCrash();
});
on('Target.targetCrashed', (p) => {
  const client = byTarget.get(p.targetId);
  if (client) client.reportCrash();
});

// A document-creation script applies to documents created after it came:
// one that arrives while a navigation is under way waits for its document.
function flushScripts(client) {
  const waiting = client.scriptsWaiting;
  client.scriptsWaiting = [];
  for (const source of waiting) send('Page.addScriptToEvaluateOnNewDocument', { source }, client.session).catch(() => {});
}

const operations = {
  async navigate(client, { url }) {
    client.requestedUrl = url;
    client.navigating = true;
    const result = await send('Page.navigate', { url }, client.session);
    // Refused before any document (an address Chromium cannot load at all).
    if (result.errorText && result.errorText !== 'net::ERR_ABORTED' && !result.loaderId) {
      client.navigating = false;
      flushScripts(client);
      client.emit({ ev: 'navigationCompleted', success: false, errorText: result.errorText });
    }
  },
  addScript(client, { source }) {
    if (client.navigating) client.scriptsWaiting.push(source);
    else return send('Page.addScriptToEvaluateOnNewDocument', { source }, client.session);
  },
  async execute(client, { id, script }) {
    try {
      const result = await send('Runtime.evaluate', { expression: script, returnByValue: true }, client.session);
      if (result.exceptionDetails) {
        client.emit({ ev: 'executed', id, json: 'null', error: result.exceptionDetails.text });
      } else {
        const value = result.result.value;
        client.emit({ ev: 'executed', id, json: value === undefined ? 'null' : JSON.stringify(value) });
      }
    } catch (error) {
      client.emit({ ev: 'executed', id, json: 'null', error: String(error.message) });
    }
  },
  post: (client, { json }) => send('Runtime.evaluate', { expression: `window.__vantrelDeliver(${JSON.stringify(json)})` }, client.session),
  postString: (client, { text }) => send('Runtime.evaluate',
    { expression: `window.__vantrelDeliver(${JSON.stringify(JSON.stringify(text))})` }, client.session),
  respond: (client, { requestId, status, reason, headers, body }) => send('Fetch.fulfillRequest', {
    requestId, responseCode: status, responsePhrase: reason,
    responseHeaders: (headers || []).map(([name, value]) => ({ name, value })), body: body || '',
  }),
  continue: (client, { requestId }) => send('Fetch.continueRequest', { requestId }),
  fail: (client, { requestId }) => send('Fetch.failRequest', { requestId, errorReason: 'Aborted' }),
  // What a person picking files in an <input type=file>'s dialog does.
  async chooseFiles(client, { selector, files }) {
    const found = await send('Runtime.evaluate', { expression: `document.querySelector(${JSON.stringify(selector)})` },
      client.session);
    if (!found.result || !found.result.objectId) return;
    await send('DOM.setFileInputFiles', { files, objectId: found.result.objectId }, client.session);
  },
  reload(client) {
    client.crashReported = false;
    return send('Page.reload', {}, client.session);
  },
  async newWindow(client, { id, handled }) {
    const sessionId = client.heldPopups.get(id);
    client.heldPopups.delete(id);
    const scripted = client.scriptWindows.get(id);
    client.scriptWindows.delete(id);
    // A script's window.open already had its answer (null): one the program
    // leaves to the browser opens as a window of its own.
    if (scripted !== undefined) {
      if (!handled) await send('Target.createTarget', { url: scripted });
      return;
    }
    if (!sessionId) return;
    if (handled) await send('Target.closeTarget', { targetId: id });
    else await send('Runtime.runIfWaitingForDebugger', {}, sessionId);
  },
  async bounds(client, { width: w, height: h }) {
    if (w <= 0 || h <= 0) return;
    client.size = { width: w, height: h };
    await send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: 1, mobile: false },
      client.session);
    if (client.screencasting) await client.startScreencast();
  },
  async screencast(client, { on: wanted }) {
    client.screencasting = Boolean(wanted);
    if (client.screencasting) await client.startScreencast();
    else await send('Page.stopScreencast', {}, client.session);
  },
  mouse: (client, { type, x, y, button, clickCount, deltaX, deltaY, modifiers }) => send('Input.dispatchMouseEvent', {
    type, x, y, button: button || 'none', clickCount: clickCount || 0, deltaX: deltaX || 0, deltaY: deltaY || 0,
    modifiers: modifiers || 0,
  }, client.session),
  key: (client, { type, key, code, text, virtualKey, modifiers }) => send('Input.dispatchKeyEvent', {
    type, key, code, text, unmodifiedText: text, windowsVirtualKeyCode: virtualKey, nativeVirtualKeyCode: virtualKey,
    modifiers: modifiers || 0,
  }, client.session),
  async capture(client, { id }) {
    const { data } = await send('Page.captureScreenshot', { format: 'png' }, client.session);
    client.emit({ ev: 'captured', id, png: data });
  },
  // CallDevToolsProtocolMethod: the method on the program's page.
  async devtools(client, { id, method, params }) {
    try {
      const result = await send(method, JSON.parse(params), client.session);
      client.emit({ ev: 'devtools', id, json: JSON.stringify(result) });
    } catch (error) {
      client.emit({ ev: 'devtools', id, error: String(error.message) });
    }
  },
  // The browser's processes with their kinds, for a test that ends one.
  async processes(client, { id }) {
    const { processInfo } = await send('SystemInfo.getProcessInfo');
    client.emit({ ev: 'processes', id, list: processInfo.map(({ type, id: pid }) => ({ type, id: pid })) });
  },
  close(client) {
    // Its page goes, and with the last one the browser (Client.gone).
    client.socket.end();
  },
};
