// The global window.vtl: `import "@vantrel/api/global"` (or a triple-slash
// reference) types it for pages that use it without the module.
import type { VtlApi } from "./index.js";

declare global {
  interface Window {
    vtl: VtlApi;
  }
  var vtl: VtlApi;
}

export {};
