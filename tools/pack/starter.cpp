/*
 * Writes a starter project: a vtl.ini whose ID and Name come from the folder's name, plus a page
 * and a module script embedded here as raw strings. All three target paths are checked before
 * anything is made, then the app folder is created and the files are written in order. The written
 * paths are returned one per line, in that same order.
 */
#include "tools/pack/starter.h"

#include <filesystem>
#include <cctype>

#include "shared/base/errors.h"
#include "shared/base/str_utils.h"
#include "shared/config/config_keys.h"
#include "tools/pack/file_bytes.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
// %NAME% appears twice; WriteStarter replaces both with the markup-escaped app name.
const char kIndexHtml[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>%NAME%</title>
  <style>
    body { font: 15px system-ui, sans-serif; margin: 2rem; color: #222; }
    button { font: inherit; padding: .4rem .9rem; }
    #log { white-space: pre-wrap; background: #f4f4f4; padding: .8rem; min-height: 4rem; }
  </style>
  <script type="module" src="main.js"></script>
</head>
<body>
  <h1>%NAME%</h1>
  <p>Runs inside the packaged program: <code>window.vtl</code> reaches its native services.</p>
  <p><button id="count">Count this click in the store</button> <button id="open">Open a file…</button></p>
  <div id="log"></div>
</body>
</html>
)";

// Written verbatim. Its top-level await is valid only because index.html loads it with
// type="module".
const char kMainJs[] = R"(// The app's script: every call to the program returns a promise.
const log = (text) => { document.getElementById('log').textContent += text + '\n'; };

if (!window.vtl) {
  log('Not inside the packaged program: window.vtl is missing.');
} else {
  log(`Bridge version ${await vtl.hello()}, arguments: ${JSON.stringify(await vtl.app.getArgs())}`);

  document.getElementById('count').addEventListener('click', async () => {
    const clicks = ((await vtl.store.get({ key: 'clicks' })) ?? 0) + 1;
    await vtl.store.set({ key: 'clicks', value: clicks });
    log(`Clicked ${clicks} time(s), kept across runs.`);
  });

  document.getElementById('open').addEventListener('click', async () => {
    const path = await vtl.dialogs.openFile({ title: 'Open a text file', fileTypes: 'Text|*.txt;All files|*.*' });
    if (path) log(`${path}:\n${await vtl.files.readTextFile({ filePath: path })}`);
  });

  // A later launch (a second start, a link, a file) arrives here.
  vtl.events.onSecondInstance = (info) => log(`Launched again with ${JSON.stringify(info.args)}`);
}
)";

}  // namespace

std::string WriteStarter(const std::string& dir) {
  const fs::path root = fs::u8path(dir);
  const fs::path files[] = {root / "vtl.ini", root / "app" / "index.html", root / "app" / "main.js"};
  std::error_code ec;
  for (const fs::path& file : files) {
    // exists() with an error code returns false on error, so a path that cannot be queried is
    // treated as absent.
    if (fs::exists(file, ec)) throw EVantrelError("\"" + file.u8string() + "\" is there already; nothing was written");
  }
  // create_directories also makes root itself, and a folder that already exists is not an error.
  fs::create_directories(root / "app", ec);
  if (ec) throw EFileError("Cannot make \"" + (root / "app").u8string() + "\": " + ec.message());

  // The name and identifier from the folder's name.
  std::string name = fs::absolute(root).lexically_normal().filename().u8string();
  // A path ending in a separator, such as "proj/", normalizes with an empty filename, so the
  // parent's filename "proj" is used instead.
  if (name.empty()) name = fs::absolute(root).lexically_normal().parent_path().filename().u8string();
  // Only ASCII letters and digits are kept, lowercased; each run of other bytes becomes a single
  // '-', and leading ones are never added. For example, "My App 2!" becomes "my-app-2-" and is
  // then trimmed to "my-app-2". In the C locale, UTF-8 bytes of non-ASCII letters count as
  // separators.
  std::string id;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u))
      id += static_cast<char>(std::tolower(u));
    else if (!id.empty() && id.back() != '-')
      id += '-';
  }
  while (!id.empty() && id.back() == '-') id.pop_back();
  // A name made only of punctuation or non-ASCII characters leaves id empty, so it falls back to
  // "app".
  if (id.empty()) id = "app";
  if (name.empty()) name = "My App";

  // With a byte-order mark: the program reads vtl.ini as UTF-8 only then.
  WriteFileBytes(files[0].u8string(), "\xEF\xBB\xBF" + CommentedConfig({{"ID", "com.example." + id},
                                                                        {"Name", name},
                                                                        {"DirName", "app"},
                                                                        {"SecureOrigin", "1"},
                                                                        {"Allow", "store, files.read"}}));
  // Escaping before substitution keeps a folder name holding '<' or '&' from breaking the page's
  // markup.
  WriteFileBytes(files[1].u8string(), ReplaceAll(kIndexHtml, "%NAME%", EscapeMarkup(name)));
  WriteFileBytes(files[2].u8string(), kMainJs);
  std::string written;
  for (const fs::path& file : files) written += file.u8string() + "\n";
  return written;
}

}  // namespace vantrel::pack
