// The npm package packages/api: its functions send what window.vtl sends,
// reject clearly outside the program, and its declarations agree with the
// page-side script (checked by the TypeScript compiler itself).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadPage } from "./page_fixture.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));
const packageDir = path.join(root, "packages/api");
const toolsDir = path.join(root, "build/npm-tools");
const api = await import(path.join(packageDir, "index.js"));

// TypeScript from build/npm-tools (scripts/install-npm-tools.sh); missing is a failure, not a skip.
function typescript() {
  try {
    return createRequire(path.join(toolsDir, "package.json"))("typescript");
  } catch {
    throw new Error("TypeScript is not installed in build/npm-tools: run scripts/install-npm-tools.sh");
  }
}

// Every function of an object tree, as dotted names.
function functionNames(object, prefix = "") {
  const names = [];
  for (const [name, value] of Object.entries(object)) {
    if (typeof value === "function") names.push(prefix + name);
    else if (value && typeof value === "object") names.push(...functionNames(value, `${prefix}${name}.`));
  }
  return names.sort();
}

// The package's function for window.vtl's dotted name.
const packageFunction = (name) => {
  const [group, member] = name.includes(".") ? name.split(".") : [null, name];
  return group ? api[group === "window" ? "appWindow" : group][member] : api[member];
};

const argumentsFor = (name) =>
  name === "files.getPaths" ? [[{ name: "a.txt" }]]
    : name === "files.writeFile" ? [{ filePath: "a.bin", data: new Uint8Array([1]) }]
      : [{ filePath: "a.txt", key: "k", value: [1, "two"], title: "t", text: "x" }];

test("every function sends the message window.vtl sends", () => {
  const direct = loadPage(), viaPackage = loadPage();
  const names = functionNames(direct.vtl).filter((name) => name !== "call" && !name.startsWith("events."));
  for (const name of names) {
    const [group, member] = name.includes(".") ? name.split(".") : [null, name];
    const target = group ? direct.vtl[group] : direct.vtl;
    target[member](...argumentsFor(name))?.catch?.(() => {});
    globalThis.window = viaPackage.window;
    try {
      packageFunction(name)(...argumentsFor(name)).catch(() => {});
    } finally {
      delete globalThis.window;
    }
    const strip = ({ uuid, ...rest }) => rest;
    assert.deepEqual(viaPackage.posted.map(strip), direct.posted.map(strip), name);
  }
  assert.ok(direct.posted.length >= names.length - 1, "every call posted");
});

test("events set the page's handlers", () => {
  const page = loadPage();
  globalThis.window = page.window;
  try {
    const seen = [];
    api.events.setOnSecondInstance((info) => seen.push(info));
    page.deliver({ event: "secondInstance", args: ["a"], cwd: "C:\\" });
    assert.equal(JSON.stringify(seen), JSON.stringify([{ args: ["a"], cwd: "C:\\" }]));
    api.events.setOnSecondInstance(null);
    page.deliver({ event: "secondInstance", args: ["b"], cwd: "C:\\" });
    assert.equal(seen.length, 1);
    let asked = 0;
    api.events.setOnCloseQuery(() => asked++);
    page.window.vtl.events.onCloseQuery();
    assert.equal(asked, 1);
    const progress = [];
    api.events.setOnUpdateProgress((p) => progress.push(p));
    page.deliver({ event: "updateProgress", received: 10, total: 20 });
    assert.equal(JSON.stringify(progress), JSON.stringify([{ received: 10, total: 20 }]));
  } finally {
    delete globalThis.window;
  }
});

test("outside the program every call rejects with a clear error", async () => {
  assert.equal(api.inVantrel(), false);
  for (const name of functionNames(loadPage().vtl).filter((n) => n !== "call" && !n.startsWith("events."))) {
    await assert.rejects(packageFunction(name)(...argumentsFor(name)), (error) => {
      assert.ok(error instanceof api.NotInVantrelError, name);
      assert.match(error.message, /^vtl\.\S+: not running inside a Vantrel program/);
      return true;
    });
  }
  assert.throws(() => api.events.setOnSecondInstance(() => {}), api.NotInVantrelError);
});

// The declarations against the script: the compiler lists VtlApi's members.
test("the declarations and the page-side script name the same functions", () => {
  const ts = typescript();
  const program = ts.createProgram([path.join(packageDir, "index.d.ts")], { strict: true, noEmit: true });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(path.join(packageDir, "index.d.ts"));
  const moduleSymbol = checker.getSymbolAtLocation(source);
  const exported = checker.getExportsOfModule(moduleSymbol);
  const vtlApi = checker.getDeclaredTypeOfSymbol(exported.find((s) => s.name === "VtlApi"));
  const declared = [];
  const walk = (type, prefix) => {
    for (const property of checker.getPropertiesOfType(type)) {
      const propertyType = checker.getTypeOfSymbolAtLocation(property, source);
      if (propertyType.getCallSignatures().length > 0) declared.push(prefix + property.name);
      else walk(propertyType, `${prefix}${property.name}.`);
    }
  };
  walk(vtlApi, "");
  assert.deepEqual(declared.sort(), functionNames(loadPage().vtl));
  // The module declares what it exports, and exports every function of the script.
  const declaredExports = exported.map((s) => s.name).filter((n) => !/^[A-Z]/.test(n) || n === "NotInVantrelError");
  const moduleExports = Object.keys(api);
  assert.deepEqual([...declaredExports].sort(), [...moduleExports].sort());
  const scriptFunctions = functionNames(loadPage().vtl).filter((n) => n !== "call" && !n.startsWith("events."));
  for (const name of scriptFunctions) assert.equal(typeof packageFunction(name), "function", name);
});

// tsc over a page's code: the good one passes, every BAD line is an error.
test("the declarations type-check a page and refuse wrong arguments", () => {
  typescript();
  const work = mkdtempSync(path.join(os.tmpdir(), "vantrel-tsc-"));
  try {
    mkdirSync(path.join(work, "node_modules/@vantrel"), { recursive: true });
    cpSync(packageDir, path.join(work, "node_modules/@vantrel/api"), { recursive: true });
    cpSync(fileURLToPath(new URL("./typecheck", import.meta.url)), work, { recursive: true });
    const tsc = path.join(toolsDir, "node_modules/typescript/bin/tsc");
    const options = ["--noEmit", "--strict", "--target", "es2022", "--module", "nodenext", "--moduleResolution",
      "nodenext", "--lib", "es2022,dom"];
    const good = spawnSync(process.execPath, [tsc, ...options, "good.ts"], { cwd: work, encoding: "utf8" });
    assert.equal(good.status, 0, good.stdout + good.stderr);
    const bad = spawnSync(process.execPath, [tsc, ...options, "bad.ts"], { cwd: work, encoding: "utf8" });
    assert.notEqual(bad.status, 0);
    const errorLines = new Set([...bad.stdout.matchAll(/^bad\.ts\((\d+),\d+\): error TS\d+/gm)].map((m) => Number(m[1])));
    const badLines = readFileSync(path.join(work, "bad.ts"), "utf8").split("\n")
      .map((line, i) => (line.includes("// BAD") ? i + 1 : 0)).filter(Boolean);
    assert.deepEqual([...errorLines].sort((a, b) => a - b), badLines, bad.stdout);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("npm pack makes an installable tarball of the package's files", () => {
  const out = mkdtempSync(path.join(os.tmpdir(), "vantrel-pack-"));
  try {
    const report = JSON.parse(execFileSync("npm", ["pack", "--json", "--pack-destination", out],
      { cwd: packageDir, encoding: "utf8" }));
    assert.equal(report[0].name, "@vantrel/api");
    assert.deepEqual(report[0].files.map((f) => f.path).sort(),
      ["README.md", "global.d.ts", "index.d.ts", "index.js", "package.json"]);
    assert.deepEqual(readdirSync(out), [report[0].filename]);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
