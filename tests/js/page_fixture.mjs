// A page with the page-side API script running in it, against a mock of
// WebView2's chrome.webview that records what the page posts.
import { readFileSync } from "node:fs";
import vm from "node:vm";

export const scriptBytes = readFileSync(new URL("../../resources/vtl_external.js", import.meta.url));

// A fresh page: window, chrome.webview (recording posts) and the script run in it.
export function loadPage() {
  const listeners = new Set();
  const posted = [];
  const postedObjects = [];
  const webview = {
    postMessage(message) {
      // The browser sends JSON text: undefined members are dropped.
      posted.push(JSON.parse(JSON.stringify(message)));
    },
    postMessageWithAdditionalObjects(message, objects) {
      posted.push(JSON.parse(JSON.stringify(message)));
      postedObjects.push(objects);
    },
    addEventListener(name, listener) { if (name === "message") listeners.add(listener); },
    removeEventListener(name, listener) { if (name === "message") listeners.delete(listener); },
  };
  const window = { chrome: { webview } };
  const context = vm.createContext({ window, Math, Promise, Map, String });
  vm.runInContext(scriptBytes.toString("utf8").replace(/^\uFEFF/, ""), context);
  // The listener for the host's events is there for the page's life; the
  // tests count the listeners of calls.
  const eventListeners = new Set(listeners);
  const callListeners = { get size() { return listeners.size - eventListeners.size; } };
  let deliveries = 0;
  const deliver = (data) => {
    for (const listener of [...listeners]) {
      if (!eventListeners.has(listener)) deliveries++;
      listener({ data });
    }
  };
  const reply = (uuid, success, result) => deliver({ uuid, success, result });
  return { window, vtl: window.vtl, posted, postedObjects, listeners: callListeners, reply, deliver,
    deliveries: () => deliveries };
}

