#pragma once
#include <vector>

#include "runtime/startup_values.h"

namespace vantrel {

// Creates the main window and runs the GTK main loop until it closes.
void RunGtkMainWindow(TStartupValues& values, const std::vector<ustring>& args);

}  // namespace vantrel
