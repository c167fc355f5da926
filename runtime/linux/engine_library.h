#pragma once
// WebKitGTK is loaded when the program starts, not by the system's loader:
// where it is missing the program says what to install instead of failing
// with a loader error. Its functions are bound at their first call.

namespace vantrel {

// Loads the engine's library (and its own libraries) for the whole
// program; false, having told the user what to install, when it cannot.
bool LoadEngineLibrary();

}  // namespace vantrel
