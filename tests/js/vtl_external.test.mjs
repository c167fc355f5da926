// The page-side API script against a mock of WebView2's chrome.webview.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { loadPage, scriptBytes } from "./page_fixture.mjs";

const settled = (promise) =>
  Promise.race([promise.then((v) => ({ resolved: v }), (e) => ({ rejected: e })),
                new Promise((r) => setTimeout(() => r("pending"), 20))]);

test("the resource is UTF-8 with a byte-order mark and CR LF line ends only", () => {
  assert.deepEqual([...scriptBytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = scriptBytes.toString("utf8");
  assert.equal(text.replace(/\r\n/g, "").includes("\n"), false);
  assert.equal(text.replace(/\r\n/g, "").includes("\r"), false);
  assert.match(text.replace(/^\uFEFF/, ""), /^\/\//);
});

test("the API object has its members in order", () => {
  const { vtl } = loadPage();
  assert.deepEqual(Object.keys(vtl), ["call", "hello", "isRuntime", "dialogs", "files", "folders", "app", "window",
    "shell", "clipboard", "store", "updater", "tray", "menu", "notifications", "shortcuts", "autostart", "events"]);
  assert.deepEqual(Object.keys(vtl.dialogs), ["openFile", "saveFile", "selectFolder", "message", "confirm"]);
  assert.deepEqual(Object.keys(vtl.files), ["fileExists", "deleteFile", "writeTextFile", "readTextFile", "readFile",
    "writeFile", "appendTextFile", "copyFile", "moveFile", "stat"].toSpliced(4, 0, "getPaths"));
  assert.deepEqual(Object.keys(vtl.folders),
    ["dirExists", "deleteDir", "getTempDir", "getUserDocumentsDir", "getUserDesktopDir", "listDir", "createDir",
      "getAppDataDir"]);
  assert.deepEqual(Object.keys(vtl.app), ["close", "inFullscreen", "enterFullscreen", "exitFullscreen", "getArgs"]);
  assert.deepEqual(Object.keys(vtl.events), ["onCloseQuery", "onSecondInstance", "onUpdateProgress", "onTrayClick",
    "onMenu", "onNotificationClick", "onShortcut"]);
});

// The numbers come from the program's one table of bridge functions.
const functionTable = readFileSync(new URL("../../shared/bridge/bridge_functions.h", import.meta.url), "utf8")
  .split("\n")
  .map((line) => line.match(/^\s*X\(\w+, (\d+), "(vtl(?:\.\w+)+)"\)/))
  .filter(Boolean)
  .map(([, id, path]) => ({ id: Number(id), path: path.split(".").slice(1) }));

// Calls whose message is made from their arguments (tested on their own).
const shaped = new Set(["store.set", "files.writeFile", "files.getPaths", "tray.show", "menu.setWindowMenu",
  "menu.popup", "autostart.enable"]);

test("every function sends its number from the program's table and its argument object", () => {
  const { vtl, posted } = loadPage();
  const args = { filePath: "a.txt", key: "k", value: 1, data: new Uint8Array([1]) };
  for (const { id, path } of functionTable) {
    const group = path.length > 1 ? vtl[path[0]] : vtl;
    const call = group[path.at(-1)];
    assert.equal(typeof call, "function", path.join("."));
    const result = call.call(group, path.join(".") === "files.getPaths" ? [{ name: "a.txt" }] : args);
    if (result && result.catch) result.catch(() => {});  // never answered here
    const message = posted.at(-1);
    assert.deepEqual(Object.keys(message), ["id", "uuid", "data"]);
    assert.equal(message.id, id, path.join("."));
    // Functions without arguments send an empty object, the others what they got.
    const sent = JSON.parse(JSON.stringify(args));  // as the browser carries it
    if (!shaped.has(path.join("."))) assert.deepEqual(message.data, call.length === 0 ? {} : sent, path.join("."));
  }
  // Nothing on the page is missing from the table.
  const onThePage = [];
  for (const [name, value] of Object.entries(vtl)) {
    if (typeof value === "function" && name !== "call") onThePage.push(name);
    if (typeof value === "object" && name !== "events") {
      for (const member of Object.keys(value)) onThePage.push(`${name}.${member}`);
    }
  }
  assert.deepEqual(onThePage.sort(), functionTable.map((f) => f.path.join(".")).sort());
});

// File objects go with the call as additional objects, never inside the
// message; no files is an empty answer without a call.
test("getPaths hands the files to the host beside its call", async () => {
  const { vtl, posted, postedObjects, reply } = loadPage();
  const files = { length: 2, 0: { name: "a.txt" }, 1: { name: "b.png" } };  // a FileList's shape
  const paths = vtl.files.getPaths(files);
  assert.deepEqual(posted.at(-1).data, {});
  assert.equal(posted.at(-1).id, 30011);
  const objects = postedObjects.at(-1);
  assert.equal(objects.length, 2);
  assert.ok(objects[0] === files[0] && objects[1] === files[1]);
  reply(posted.at(-1).uuid, true, ["C:\\a.txt", null]);
  assert.deepEqual(await paths, ["C:\\a.txt", null]);
  assert.equal((await vtl.files.getPaths([])).length, 0);
  assert.equal((await vtl.files.getPaths(undefined)).length, 0);
  assert.equal(posted.length, 1);
});

test("identifiers follow the template and differ", () => {
  const { vtl, posted } = loadPage();
  for (let i = 0; i < 500; i++) vtl.hello();
  const ids = posted.map((m) => m.uuid);
  for (const id of ids) assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(new Set(ids).size, ids.length);
});

test("concurrent calls settle with their own replies in any order", async () => {
  const { vtl, posted, listeners, reply } = loadPage();
  const first = vtl.folders.getTempDir();
  const second = vtl.files.fileExists({});
  const third = vtl.hello();
  assert.equal(listeners.size, 1, "one listener for every pending call");
  reply(posted[2].uuid, true, "2021.10");
  reply(posted[0].uuid, true, "C:\\Temp\\");
  reply("someone-else", true, "ignored");
  reply(posted[1].uuid, false, "Missing filePath");
  assert.deepEqual(await settled(first), { resolved: "C:\\Temp\\" });
  assert.deepEqual(await settled(second), { rejected: "Missing filePath" });
  assert.deepEqual(await settled(third), { resolved: "2021.10" });
  assert.equal(listeners.size, 0, "no listener once nothing waits");
});

test("a reply is matched by strict equality of the identifier", async () => {
  const { vtl, posted, reply } = loadPage();
  const call = vtl.isRuntime();
  reply(new String(posted[0].uuid), true, true);
  assert.equal(await settled(call), "pending");
  reply(posted[0].uuid, 1, false);
  assert.deepEqual(await settled(call), { resolved: false });
});

test("a detached hello fails and a detached group function works", async () => {
  const { vtl, posted, reply } = loadPage();
  const hello = vtl.hello;
  assert.throws(() => hello());
  const getTempDir = vtl.folders.getTempDir;
  const pending = getTempDir();
  reply(posted[0].uuid, true, "C:\\Temp\\");
  assert.deepEqual(await settled(pending), { resolved: "C:\\Temp\\" });
});

test("group functions use whatever window.vtl.call holds at call time", () => {
  const { window, vtl } = loadPage();
  const seen = [];
  window.vtl.call = (id, args) => { seen.push([id, args]); return "replaced"; };
  assert.equal(vtl.folders.dirExists({ dirPath: "x" }), "replaced");
  assert.deepEqual(seen, [[40001, { dirPath: "x" }]]);
});

test("a call without its argument object sends no data and never settles", async () => {
  const { vtl, posted, listeners } = loadPage();
  const call = vtl.files.fileExists();
  assert.equal("data" in posted[0], false);
  assert.equal(await settled(call), "pending");
  assert.equal(listeners.size, 1);
});

test("onCloseQuery asks the host to close and returns nothing", () => {
  const { vtl, posted } = loadPage();
  assert.equal(vtl.events.onCloseQuery(), undefined);
  assert.equal(posted[0].id, 50001);
});

test("a call whose message cannot be sent fails with the error and leaves nothing waiting", async () => {
  const { window, vtl, listeners } = loadPage();
  const post = window.chrome.webview.postMessage;
  window.chrome.webview.postMessage = () => { throw new Error("could not be cloned"); };
  const failed = await settled(vtl.files.writeTextFile({ filePath: "a", contents: () => 1 }));
  assert.equal(failed.rejected.message, "could not be cloned");
  assert.equal(listeners.size, 0);
  window.chrome.webview.postMessage = post;
});

// Every reply reaches one listener that finds its call in the table: the
// work grows with the number of calls, not with its square (one listener
// per pending call would deliver each reply to all of them). The time this
// takes is measured by bench/page_calls_bench.mjs.
test("thousands of simultaneous calls are answered in linear work", async () => {
  for (const n of [5000, 10000]) {
    const { vtl, posted, reply, deliveries, listeners } = loadPage();
    const calls = [];
    for (let i = 0; i < n; i++) calls.push(vtl.hello());
    assert.equal(listeners.size, 1, "one listener for every pending call");
    for (let i = n - 1; i >= 0; i--) reply(posted[i].uuid, true, i);
    const results = await Promise.all(calls);
    assert.equal(results[n - 1], n - 1);
    assert.equal(deliveries(), n, "one delivery a reply");
    assert.equal(listeners.size, 0, "no listener once every call is answered");
  }
});

test("the store's values travel as JSON text, and what JSON cannot hold is refused", async () => {
  const { vtl, posted } = loadPage();
  vtl.store.set({ key: "theme", value: { dark: true, sizes: [1, 2] } });
  assert.deepEqual(posted.at(-1).data, { key: "theme", valueJson: '{"dark":true,"sizes":[1,2]}' });
  vtl.store.set({ key: "n", value: null });
  assert.deepEqual(posted.at(-1).data, { key: "n", valueJson: "null" });
  const count = posted.length;
  for (const value of [undefined, () => 1]) {
    assert.deepEqual(await settled(vtl.store.set({ key: "x", value })), { rejected: "The value cannot be stored as JSON" });
  }
  assert.deepEqual(await settled(vtl.store.set()), { rejected: "The value cannot be stored as JSON" });
  assert.equal(posted.length, count, "nothing sent");
});

test("file bytes go by fetch to the address the host hands out, never in a message", async () => {
  const { vtl, posted, reply, window } = loadPage();
  const fetched = [];
  window.fetch = async (url, init) => {
    fetched.push({ url, method: init ? init.method : "GET", body: init ? init.body : undefined });
    if (url.endsWith("/gone")) return { ok: false, statusText: "Not Found", text: async () => "This address was used" };
    return { ok: true, text: async () => "true", arrayBuffer: async () => new Uint8Array([7, 8]).buffer };
  };
  {
    const read = vtl.files.readFile({ filePath: "a.bin" });
    reply(posted.at(-1).uuid, true, { url: "https://vtl.localhost/file/t1", size: 2 });
    assert.deepEqual([...new Uint8Array((await settled(read)).resolved)], [7, 8]);
    const bytes = new Uint8Array([1, 2, 3]);
    const write = vtl.files.writeFile({ filePath: "b.bin", data: bytes });
    assert.deepEqual(posted.at(-1).data, { filePath: "b.bin" }, "the bytes are not in the message");
    reply(posted.at(-1).uuid, true, { url: "https://vtl.localhost/file/t2" });
    assert.deepEqual(await settled(write), { resolved: true });
    assert.deepEqual(fetched.map((f) => [f.url, f.method]),
      [["https://vtl.localhost/file/t1", "GET"], ["https://vtl.localhost/file/t2", "POST"]]);
    assert.equal(fetched[1].body, bytes);
    const again = vtl.files.readFile({ filePath: "a.bin" });
    reply(posted.at(-1).uuid, true, { url: "https://vtl.localhost/file/gone" });
    assert.deepEqual(await settled(again), { rejected: "This address was used" });
    const count = posted.length;
    assert.deepEqual(await settled(vtl.files.writeFile({ filePath: "c.bin", data: "text" })),
      { rejected: "writeFile needs data: an ArrayBuffer, a typed array or a Blob" });
    assert.equal(posted.length, count);
  }
});

test("a later launch reaches the page's onSecondInstance as data, and nothing else does", () => {
  const { vtl, deliver } = loadPage();
  deliver({ event: "secondInstance", args: ["a.txt"], cwd: "C:\\" });  // no handler yet: nothing happens
  const seen = [];
  vtl.events.onSecondInstance = (info) => seen.push(info);
  deliver({ event: "secondInstance", args: ["report.pdf", "--x=\"y\""], cwd: "C:\\Users\\ana" });
  deliver({ event: "other", args: [] });
  deliver({ uuid: "u", success: true, result: 1 });
  deliver(null);
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [{ args: ["report.pdf", "--x=\"y\""], cwd: "C:\\Users\\ana" }]);
});

test("an update's download progress reaches the page's onUpdateProgress, and only its numbers", () => {
  const { vtl, deliver } = loadPage();
  const seen = [];
  deliver({ event: "updateProgress", received: 1, total: 9 });  // no handler yet: nothing happens
  vtl.events.onUpdateProgress = (info) => seen.push(info);
  deliver({ event: "updateProgress", received: 4096, total: 8192, extra: "not passed on" });
  deliver({ event: "secondInstance", args: [], cwd: "/" });
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [{ received: 4096, total: 8192 }]);
});

// Menus and argument lists travel as JSON text, which the host reads as a whole.
test("menus and autostart arguments are sent as their JSON text", () => {
  const { vtl, posted } = loadPage();
  const items = [{ id: "open", label: "&Open", accelerator: "Ctrl+O" }, { separator: true },
    { label: "More", submenu: [{ role: "copy" }] }];
  vtl.tray.show({ tooltip: "Notes", icon: "icons/tray.png", menu: items });
  assert.deepEqual(posted.at(-1).data, { tooltip: "Notes", icon: "icons/tray.png", menuJson: JSON.stringify(items) });
  vtl.tray.show({ tooltip: "Only a tooltip" });
  assert.deepEqual(posted.at(-1).data, { tooltip: "Only a tooltip" });
  vtl.menu.setWindowMenu([{ label: "File", submenu: items }]);
  assert.deepEqual(posted.at(-1).data, { itemsJson: JSON.stringify([{ label: "File", submenu: items }]) });
  vtl.menu.setWindowMenu();
  assert.deepEqual(posted.at(-1).data, { itemsJson: "[]" });
  vtl.menu.popup(items);
  assert.equal(posted.at(-1).id, 120002);
  vtl.autostart.enable({ args: ["--hidden", "a b"] });
  assert.deepEqual(posted.at(-1).data, { argsJson: '["--hidden","a b"]' });
  vtl.autostart.enable();
  assert.deepEqual(posted.at(-1).data, { argsJson: "[]" });
});

test("tray clicks, menu choices, notification clicks and shortcuts reach their handlers with their data only", () => {
  const { vtl, deliver } = loadPage();
  const seen = [];
  deliver({ event: "menu", id: "x", source: "tray" });  // no handler yet: nothing happens
  vtl.events.onTrayClick = (...args) => seen.push(["tray", ...args]);
  vtl.events.onMenu = (choice) => seen.push(["menu", choice]);
  vtl.events.onNotificationClick = (...args) => seen.push(["notification", ...args]);
  vtl.events.onShortcut = (info) => seen.push(["shortcut", info]);
  deliver({ event: "trayClick", extra: 1 });
  deliver({ event: "menu", id: "quit", source: "window", extra: 1 });
  deliver({ event: "notificationClick" });
  deliver({ event: "shortcut", accelerator: "Ctrl+Alt+K", extra: 1 });
  deliver({ event: "updateProgress", received: 1, total: 2 });
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [["tray"], ["menu", { id: "quit", source: "window" }],
    ["notification"], ["shortcut", { accelerator: "Ctrl+Alt+K" }]]);
});
