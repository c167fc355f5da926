#include "platform/swallowed_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/com_object.h"
#include "platform/webview2/webview2.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

// What a boundary swallowed is written down with its place and message, to
// the log file when one is named; a WebView2 callback that throws returns
// S_OK all the same.
TEST(SwallowedErrors, AreReportedWithTheirPlaceToTheLog) {
  EXPECT_EQ(SwallowedErrorLine("a place", std::make_exception_ptr(std::runtime_error("what went wrong"))),
            "a place: what went wrong");
  EXPECT_EQ(SwallowedErrorLine("a place", std::make_exception_ptr(42)),
            "a place: an exception that is not a std::exception");

  test::TempDir dir;
  const std::string log = dir.File("errors.log");
  setenv("VANTREL_ERROR_LOG", log.c_str(), 1);
  try {
    throw std::logic_error("first");
  } catch (...) {
    ReportSwallowedError("the first place");
  }
  const auto handler = MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
      [](HRESULT, LPCWSTR) -> HRESULT { throw std::runtime_error("second"); });
  EXPECT_EQ(handler->Invoke(S_OK, nullptr), S_OK);
  unsetenv("VANTREL_ERROR_LOG");

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "the first place: first\na WebView2 callback: second\n");
}

}  // namespace
}  // namespace vantrel
