#pragma once
// The page-side API script (resources/vtl_external.js), carried in the
// program as UTF-8.
#include <string>

namespace vantrel {

std::string ExternalScriptText();

}  // namespace vantrel
