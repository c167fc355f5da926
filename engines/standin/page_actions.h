#pragma once
// What a page does, played on the current web view (the one made last): the
// scenario's steps, and the native tests' hands on the page.
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ustring.h"
#include "platform/webview2/webview2.h"

namespace vantrel::standin {

class Session;

class PageActions {
 public:
  explicit PageActions(Session& session) : session_(session) {}
  bool HasBrowser() const;
  // Starting, the document's request, source changed, content loading,
  // title, completed.
  void Navigate(const ustring& uri, bool success = true);
  // A request through the filters (with a Range header when `range` is set).
  void RequestResource(const ustring& uri, const ustring& range = {});
  // Messages come from the document shown (file:/// before the first).
  void PostMessageJson(const ustring& json);
  // As postMessageWithAdditionalObjects with File objects at these paths
  // (null: an object that is no file).
  void PostMessageWithFiles(const ustring& json, std::vector<std::optional<ustring>> files);
  void PostMessageString(const ustring& text);
  void ChangeTitle(const ustring& title);
  void RequestNewWindow(const ustring& uri, bool userInitiated = true);
  void RequestPermission(COREWEBVIEW2_PERMISSION_KIND kind, const ustring& uri);
  void RequestClose();
  void FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void SetFullScreen(bool fullScreen);
  void GotFocus();
  void LostFocus();
  void MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
  // Whether the host marked the key handled.
  bool AcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam);
  void DevToolsEvent(const ustring& name, const ustring& parameterJson);
  // Live registrations of a browser or controller event, by name
  // ("NavigationStarting", "GotFocus", "DevTools:Network.x", ...); -1 for
  // an unknown name.
  int Registrations(const std::string& eventName) const;
  // Scripts the host added with AddScriptToExecuteOnDocumentCreated.
  std::vector<ustring> DocumentScripts() const;

 private:
  Session& session_;
};

}  // namespace vantrel::standin
