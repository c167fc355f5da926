// The page-side suite: every bridge call with its answers and refusals, the
// origin's rules as a page sees them, run by the packaged program on either
// engine. The program's arguments: the work folder (inside FileScope, ending
// with its separator), the results file, and a folder outside the scope.
// The results (one row per case) are written to the results file, then the
// window closes.
'use strict';
if (window !== window.top) throw new Error('the suite runs in the top document only');
(async () => {
  const rows = {};
  const check = async (name, body) => {
    try {
      const detail = await body();
      rows[name] = { ok: detail === true || (typeof detail === 'string' && !detail.startsWith('FAIL')), detail: String(detail) };
    } catch (error) {
      rows[name] = { ok: false, detail: 'threw ' + (error && error.message ? error.message : error) };
    }
  };
  const refused = async (promise) => {
    try {
      const value = await promise;
      return 'FAIL answered ' + JSON.stringify(value);
    } catch (error) {
      return 'refused: ' + String(error && error.message ? error.message : error).slice(0, 120);
    }
  };
  const equal = (got, want) => (JSON.stringify(got) === JSON.stringify(want) ? true : 'FAIL ' + JSON.stringify(got));
  // writeTextFile writes CR LF lines, each ended.
  const lines = (text) => text.replace(/\r\n/g, '\n').replace(/\n$/, '');

  const args = await vtl.app.getArgs();
  const [work, results, outside] = args;
  const sep = work.slice(-1);
  const at = (...parts) => work + parts.join(sep);

  await check('hello and isRuntime', async () => equal([await vtl.hello(), await vtl.isRuntime()], ['2021.10', true]));
  await check('the arguments', async () => equal(args.length, 3));
  await check('secure origin of its own', async () =>
    window.isSecureContext && location.origin !== 'null' ? location.origin : 'FAIL ' + location.origin);

  await check('text round trip', async () => {
    const text = 'Grüße, 世界 😀\nline two';
    await vtl.files.writeTextFile({ filePath: at('text.txt'), contents: text });
    return equal(lines(await vtl.files.readTextFile({ filePath: at('text.txt') })), text);
  });
  await check('append makes and extends', async () => {
    await vtl.files.appendTextFile({ filePath: at('log.txt'), contents: 'a' });
    await vtl.files.appendTextFile({ filePath: at('log.txt'), contents: 'b' });
    return equal(await vtl.files.readTextFile({ filePath: at('log.txt') }), 'ab');
  });
  await check('a lone surrogate is written as U+FFFD', async () => {
    await vtl.files.writeTextFile({ filePath: at('lone.txt'), contents: 'x\ud800y' });
    return equal(lines(await vtl.files.readTextFile({ filePath: at('lone.txt') })), 'x\ufffdy');
  });
  await check('bytes round trip (3 MB)', async () => {
    const bytes = new Uint8Array(3 * 1024 * 1024);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + (i >> 11)) & 255;
    await vtl.files.writeFile({ filePath: at('bytes.bin'), data: bytes });
    const back = new Uint8Array(await vtl.files.readFile({ filePath: at('bytes.bin') }));
    if (back.length !== bytes.length) return 'FAIL length ' + back.length;
    for (let i = 0; i < back.length; i++) if (back[i] !== bytes[i]) return 'FAIL at ' + i;
    return true;
  });
  await check('stat, folders, listing', async () => {
    await vtl.folders.createDir({ dirPath: at('sub', 'deeper') });
    await vtl.files.writeTextFile({ filePath: at('sub', 'b.txt'), contents: 'b' });
    const stat = await vtl.files.stat({ filePath: at('sub', 'b.txt') });
    const list = await vtl.folders.listDir({ dirPath: at('sub') });
    return equal([stat.exists, stat.kind, list.map((e) => e.name + ':' + e.kind), await vtl.folders.dirExists({ dirPath: at('sub') })],
                 [true, 'file', ['b.txt:file', 'deeper:folder'], true]);
  });
  await check('copy refuses to overwrite unless asked', async () => {
    await vtl.files.copyFile({ from: at('text.txt'), to: at('copy.txt') });
    const second = await refused(vtl.files.copyFile({ from: at('log.txt'), to: at('copy.txt') }));
    await vtl.files.copyFile({ from: at('log.txt'), to: at('copy.txt'), overwrite: true });
    return second.startsWith('refused') ? equal(lines(await vtl.files.readTextFile({ filePath: at('copy.txt') })), 'ab') : second;
  });
  await check('move and delete', async () => {
    await vtl.files.moveFile({ from: at('copy.txt'), to: at('moved.txt') });
    const moved = [await vtl.files.fileExists({ filePath: at('copy.txt') }), await vtl.files.fileExists({ filePath: at('moved.txt') })];
    await vtl.files.deleteFile({ filePath: at('moved.txt') });
    await vtl.folders.deleteDir({ dirPath: at('sub') });
    return equal([...moved, await vtl.files.fileExists({ filePath: at('moved.txt') }), await vtl.folders.dirExists({ dirPath: at('sub') })],
                 [false, true, false, false]);
  });
  await check('outside the scope is refused', async () => refused(vtl.files.writeTextFile({ filePath: outside + sep + 'x.txt', contents: 'x' })));
  await check('a link inside the scope to outside is refused', async () => refused(vtl.files.readTextFile({ filePath: at('link-out', 'secret.txt') })));
  await check('a link inside to a missing name outside makes nothing', async () => {
    const answer = await refused(vtl.files.appendTextFile({ filePath: at('dangling'), contents: 'x' }));
    return answer.startsWith('refused') || answer === 'FAIL answered true' ? 'checked by the harness' : answer;
  });
  await check('missing paths are refused', async () => refused(vtl.files.readTextFile({})));

  await check('store keeps values', async () => {
    await vtl.store.set({ key: 'k', value: { a: [1, 'two', null] } });
    const got = await vtl.store.get({ key: 'k' });
    const keys = await vtl.store.keys();
    const gone = await vtl.store.delete({ key: 'k' });
    return equal([got, keys.includes('k'), gone, await vtl.store.get({ key: 'k' })], [{ a: [1, 'two', null] }, true, true, null]);
  });
  await check('a too deep value is refused with an answer', async () => {
    let deep = 0;
    for (let i = 0; i < 5000; i++) deep = [deep];
    return refused(vtl.store.set({ key: 'deep', value: deep }));
  });
  await check('window title and bounds', async () => {
    await vtl.window.setTitle({ title: 'Suite title' });
    const bounds = await vtl.window.getBounds();
    return equal([await vtl.window.getTitle(), bounds.width > 0 && bounds.height > 0, bounds.state], ['Suite title', true, 'normal']);
  });
  await check('clipboard round trip', async () => {
    await vtl.clipboard.writeText({ text: 'copied ✓' });
    return equal(await vtl.clipboard.readText(), 'copied ✓');
  });
  await check('openExternal takes only web and mail addresses', async () => refused(vtl.shell.openExternal({ url: 'file:///etc/passwd' })));
  await check('openPath never runs a script', async () => {
    await vtl.files.writeTextFile({ filePath: at('run.sh'), contents: 'echo hi' });
    return refused(vtl.shell.openPath({ filePath: at('run.sh') }));
  });

  await check('a range is answered 206 with Content-Range', async () => {
    const part = await fetch('data.bin', { headers: { Range: 'bytes=10-19' } });
    return equal([part.status, part.headers.get('Content-Range'), (await part.arrayBuffer()).byteLength], [206, 'bytes 10-19/4096', 10]);
  });
  await check('a missing entry is 404', async () => equal((await fetch('missing.txt')).status, 404));
  await check('WebAssembly streams with its type', async () => {
    const module = await WebAssembly.compileStreaming(fetch('add.wasm'));
    return equal(WebAssembly.Module.exports(module).map((e) => e.name), ['add']);
  });
  // Addresses that only look like the app's (another port, a longer host, a
  // host below it) are never answered with its files. A no-cors request that
  // is answered resolves even across origins; one that is not fails. The
  // program's other origin, answered across origins, shows the test can tell.
  await check('a look-alike host is never answered as the app', async () => {
    const answered = (address) => fetch(address, { mode: 'no-cors', cache: 'no-store' }).then(() => true, () => false);
    const { protocol, hostname } = location;
    const seen = { 'the program\'s other origin': await answered(location.origin.replace('app', 'vtl') + '/index.html') };
    for (const lookAlike of [`${protocol}//${hostname}:8443`, `${protocol}//evil.${hostname}`, `${protocol}//${hostname}.localhost`])
      seen[lookAlike.slice(protocol.length + 2)] = await answered(lookAlike + '/index.html');
    const other = (host) => host.replace(hostname, 'H');
    return equal(Object.fromEntries(Object.entries(seen).map(([k, v]) => [other(k), v])),
      { 'the program\'s other origin': true, 'H:8443': false, 'evil.H': false, 'H.localhost': false });
  });
  const frameHasChannel = (frame) => new Promise((resolve) => {
    frame.onload = () => {
      let seen;
      try {
        seen = !!(frame.contentWindow.chrome && frame.contentWindow.chrome.webview);
      } catch (error) {
        seen = 'cross-origin';
      }
      frame.remove();
      resolve(seen);
    };
    document.body.appendChild(frame);
  });
  await check('a data: frame gets no channel', async () => {
    const frame = document.createElement('iframe');
    frame.src = 'data:text/html,<p>x</p>';
    return equal(await frameHasChannel(frame), 'cross-origin');
  });
  // A frame of the app's own origin (a page, a blob:, a srcdoc) may reach
  // what its parent has, but no call it makes is answered.
  const frameCallsUnanswered = async (place) => {
    const frame = document.createElement('iframe');
    place(frame);
    await new Promise((loaded) => { frame.onload = loaded; document.body.appendChild(frame); });
    const inner = frame.contentWindow;
    let settled = 'no bridge in the frame';
    if (inner.vtl) {
      settled = false;
      inner.vtl.hello().then(() => { settled = true; }, () => { settled = true; });
    } else if (inner.chrome && inner.chrome.webview) {
      inner.chrome.webview.postMessage({ id: 10001, uuid: 'from-a-frame', data: {} });
    }
    // Answers come in order: the page's own call is answered after any the frame made.
    await vtl.hello();
    frame.remove();
    return settled === true ? 'FAIL the frame was answered' : String(settled);
  };
  await check("an app frame's calls are never answered", () => frameCallsUnanswered((frame) => { frame.src = 'index.html?frame'; }));
  await check("a blob: frame's calls are never answered", () => frameCallsUnanswered((frame) => {
    frame.src = URL.createObjectURL(new Blob(['<p>blob</p>'], { type: 'text/html' }));
  }));
  await check("a srcdoc frame's calls are never answered", () => frameCallsUnanswered((frame) => { frame.srcdoc = '<p>srcdoc</p>'; }));

  // Shown too, for a screenshot of the run.
  const table = document.createElement('table');
  for (const [name, row] of Object.entries(rows)) {
    const line = table.insertRow();
    line.insertCell().textContent = row.ok ? 'ok' : 'FAILS';
    line.insertCell().textContent = name;
    line.insertCell().textContent = row.detail.slice(0, 80);
  }
  document.body.appendChild(table);
  document.getElementById('state').textContent = 'done';
  await vtl.files.writeTextFile({ filePath: results, contents: JSON.stringify(rows) });
  vtl.app.close();
})().catch((error) => {
  document.title = 'suite error ' + error;
});
