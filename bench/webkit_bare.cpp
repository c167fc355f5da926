// The anchor of the Linux benchmarks: a bare GTK window holding a WebKitGTK
// view with its own data folder, loading a page from a local file, with the
// engine's own message channel as an echo (a script message handler "echo"
// whose messages come back through window.__echo). No host, no bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {
void Echo(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  const std::string script = std::string("window.__echo(") + (text ? text : "null") + ");";
  g_free(text);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    g_printerr("usage: %s PAGE_URL DATA_FOLDER\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", argv[2], "base-cache-directory", argv[2], nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_signal_connect(content, "script-message-received::echo", G_CALLBACK(Echo), view);
  webkit_user_content_manager_register_script_message_handler(content, "echo");
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer w) {
                     gtk_window_set_title(GTK_WINDOW(w), webkit_web_view_get_title(v));
                   }),
                   window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
