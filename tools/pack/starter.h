#pragma once
// `vantrel-pack init DIR`: a small working app to start from.
#include <string>

namespace vantrel::pack {

// Writes DIR/vtl.ini (every key, commented, with its default), DIR/app/
// index.html and DIR/app/main.js (a module script calling window.vtl).
// Refuses, writing nothing, when any of them is there already. Returns the
// files written, one a line.
std::string WriteStarter(const std::string& dir);

}  // namespace vantrel::pack
