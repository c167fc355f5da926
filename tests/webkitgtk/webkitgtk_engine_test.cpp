// The host with the real WebKitGTK engine, under a display of the test's
// own: the app's pages at app://localhost answered from the package
// (ranges, missing entries), the page-side script's calls answered through
// the adapter, and the channel out of reach of the page's own world.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engines/webkitgtk/browser_form_gtk.h"
#include "engines/webkitgtk/webkitgtk_engine.h"
#include "runtime/startup_values.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/hosting/browser_form_core.h"
#include "shared/package/package_password.h"
#include "tests/unit/inert_bridge_platform.h"
#include "tests/unit/test_support.h"
#include "tests/webkitgtk/virtual_display.h"

namespace vantrel {
namespace {

std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(VANTREL_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the loop until the page's title says it is done (or a minute,
// against a hang: never a wait for time itself).
std::string WaitForTitle(WebKitWebView* view) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto finished = [](WebKitWebView* v) {
    const char* title = webkit_web_view_get_title(v);
    return title && (g_str_has_prefix(title, "done ") || g_str_has_prefix(title, "error "));
  };
  const gulong watching =
      g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer l) {
                         const char* title = webkit_web_view_get_title(v);
                         if (title && (g_str_has_prefix(title, "done ") || g_str_has_prefix(title, "error ")))
                           g_main_loop_quit(static_cast<GMainLoop*>(l));
                       }),
                       loop);
  const guint limit = g_timeout_add_seconds(
      60,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  if (!finished(view)) g_main_loop_run(loop);
  g_signal_handler_disconnect(view, watching);
  g_source_remove(limit);
  g_main_loop_unref(loop);
  const char* title = webkit_web_view_get_title(view);
  return title ? title : "";
}

TEST(WebKitGtkEngine, AddressesTranslateBetweenTheEngineAndTheHost) {
  EXPECT_EQ(HostAddressOf(u"app://localhost/index.html?x#y"), u"https://app.localhost/index.html?x#y");
  EXPECT_EQ(HostAddressOf(u"app://localhost"), u"https://app.localhost");
  EXPECT_EQ(HostAddressOf(u"app://localhost.evil.com/x"), u"app://localhost.evil.com/x");
  EXPECT_EQ(HostAddressOf(u"https://example.com/"), u"https://example.com/");
  EXPECT_EQ(EngineAddressOf(u"https://app.localhost/a/b.html"), u"app://localhost/a/b.html");
  EXPECT_EQ(EngineAddressOf(u"https://app.localhost.evil.com/"), u"https://app.localhost.evil.com/");
}

TEST(WebKitGtkEngine, ServesThePackageAndAnswersThePageSideScript) {
  test::TempDir data;
  auto stream = std::make_shared<TMemoryStream>();
  std::string media;
  for (int i = 0; i < 1000; ++i) media += static_cast<char>('a' + i % 26);
  const auto bytes = test::MakePackage({{"app/index.html", R"(<!DOCTYPE html><title>start</title><script>
(async () => {
  const results = {};
  results.hello = await vtl.hello();
  const part = await fetch('/media.bin', { headers: { Range: 'bytes=10-19' } });
  results.range = [part.status, part.headers.get('Content-Range'), await part.text()];
  results.missing = (await fetch('/missing.txt')).status;
  results.origin = location.origin;
  results.secure = window.isSecureContext;
  results.channelHidden = !(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vtl);
  document.title = 'done ' + JSON.stringify(results);
})().catch((e) => { document.title = 'error ' + e; });
</script>)"},
                                        {"app/media.bin", media}},
                                       kPackagePassword, true);
  stream->Write(bytes.data(), bytes.size());
  TZipArchive zip;
  zip.SetPassword(kPackagePassword);
  zip.Open(stream);

  TGtkBrowserForm form(std::make_unique<TWebKitGtkEngine>(data.Path()),
                       Utf8ToUtf16(SourceFile("resources/vtl_external.js")));
  form.SetExeZip(&zip);
  form.SetAppDirName(u"app");
  form.SetAppDirPath(Utf8ToUtf16(data.Path() + "/"));
  form.SetIsRuntime(true);
  form.SetWithExternal(true);
  form.SetHandleRequests(true);
  form.SetSecureOrigin(true);
  form.SetStartPageURL(u"https://app.localhost/index.html");
  TAppOrigins origins(true, u"");
  origins.SetAppDocumentRule(
      [&form](ustring_view url) { return IsAppDocumentAddress(ustring(url), form.ResourceInputs()); });
  form.SetAppOrigins(origins);

  test::InertBridgePlatform platform;
  TBrowserExternalModule bridge(platform);
  bridge.SetBrowserForm(&form);
  bridge.SetExeZip(&zip);
  bridge.SetAppOrigins(origins);
  form.SetOnWebMessage([&bridge](TPageMessage message) { bridge.HandleWebMessage(std::move(message)); });

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  gtk_container_add(GTK_CONTAINER(window), form.Widget());
  gtk_widget_show_all(window);

  const std::string title = WaitForTitle(WEBKIT_WEB_VIEW(form.Widget()));
  EXPECT_EQ(title,
            "done {\"hello\":\"2021.10\",\"range\":[206,\"bytes 10-19/1000\",\"klmnopqrst\"],\"missing\":404,"
            "\"origin\":\"app://localhost\",\"secure\":true,\"channelHidden\":true}");
  EXPECT_EQ(form.PageAddress(), u"https://app.localhost/index.html");
  EXPECT_TRUE(form.ShowsAppDocument());
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  // The display first: GTK looks for it once.
  static vantrel::test::VirtualDisplay display;
  gtk_init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
