#include "runtime/host_wiring.h"

#include <utility>

#include "shared/config/config_keys.h"
#include "shared/hosting/app_origin.h"
#include "runtime/updater_wiring.h"
#include "shared/base/memory_stream.h"
#include "shared/package/zip_archive.h"

namespace vantrel {

namespace {
void WireUpdater(TBrowserFormCore& form, TBrowserExternalModule& bridge, const THostWiring& wiring) {
  if (wiring.values.ChildInstance) return;  // a window's own process never updates the program
  std::string offReason;
  TUpdaterWiring updater{wiring.updateSystem, wiring.args, wiring.runOnUiThread,
                         [&bridge](const std::string& json) { bridge.PostAppEvent(json); }, wiring.endProgram};
  bridge.SetUpdater(MakeUpdaterCalls(wiring.values, std::move(updater), offReason), offReason);
  // A new version proves itself with its first page: its update is done.
  if (IUpdateSystem* system = wiring.updateSystem) {
    const std::string journal = UpdateJournalPath(wiring.values);
    form.SetOnAppPageShown([system, journal, confirmed = false]() mutable {
      if (std::exchange(confirmed, true)) return;
      ConfirmUpdateStarted(*system, journal);
    });
  }
}
// The roles of menu items are the engine's edit actions, in the same order.
TEditCommand EditCommandOf(TMenuRole role) {
  switch (role) {
    case TMenuRole::Undo:
      return TEditCommand::Undo;
    case TMenuRole::Redo:
      return TEditCommand::Redo;
    case TMenuRole::Cut:
      return TEditCommand::Cut;
    case TMenuRole::Copy:
      return TEditCommand::Copy;
    case TMenuRole::Paste:
      return TEditCommand::Paste;
    case TMenuRole::SelectAll:
    case TMenuRole::None:
      break;
  }
  return TEditCommand::SelectAll;
}

void WireDesktop(TBrowserFormCore& form, TBrowserExternalModule& bridge, const THostWiring& wiring) {
  if (!wiring.desktop || wiring.values.ChildInstance) return;
  TDesktopCallsSetup setup;
  setup.system = wiring.desktop;
  TZipArchive* zip = wiring.values.ExeZip.get();
  const std::string folder = Utf16ToUtf8(wiring.values.AppDirName);
  // An entry larger than the limit, or damaged, raises EZipError.
  setup.readAppFile = [zip, folder](const std::string& path, size_t limit) -> std::optional<std::string> {
    if (!zip) return std::nullopt;
    TMemoryStream stream;
    if (!zip->Extract(folder.empty() ? path : folder + "/" + path, stream, limit)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
  };
  setup.postEvent = [&bridge](const std::string& json) { bridge.PostAppEvent(json); };
  setup.editRole = [&form](TMenuRole role) {
    if (role != TMenuRole::None) form.Engine().RunEditCommand(EditCommandOf(role));
  };
  bridge.SetDesktop(std::make_unique<TDesktopCalls>(std::move(setup)));
}
}  // namespace

void WireHostAndBridge(TBrowserFormCore& form, TBrowserExternalModule& bridge, const THostWiring& wiring) {
  TStartupValues& values = wiring.values;
  bridge.SetExeZip(values.ExeZip.get());
  form.SetExeZip(values.ExeZip.get());
  form.SetIsRuntime(true);
  form.SetAppDirName(values.AppDirName);
  form.SetHandleRequests(true);
  form.SetRuntimeAppID(values.AppID);
  form.SetWithExternal(true);
  form.SetAllowDebug(wiring.config.AllowDebug);
  form.SetAllowContextMenu(wiring.config.AllowContextMenu);
  form.SetOnWebMessage([&bridge](TPageMessage message) { bridge.HandleWebMessage(std::move(message)); });

  // A development build's dev server is the app's own origin too.
  const ustring trusted = ConfigText(*values.ProjectINI, "TrustedOrigins");
  TAppOrigins origins(wiring.secureOrigin, values.DevUrl.empty() ? trusted : trusted + u"," + values.DevUrl);
  // A page is the app's only when it is one of the app's files: any other
  // file on the disk (a download, a written file) is foreign.
  origins.SetAppDocumentRule(
      [&form](ustring_view url) { return IsAppDocumentAddress(ustring(url), form.ResourceInputs()); });
  form.SetSecureOrigin(wiring.secureOrigin);
  bridge.SetAppOrigins(origins);
  form.SetAppOrigins(origins);

  bridge.SetMainForm(&wiring.window);
  bridge.SetBrowserForm(&form);
  bridge.SetProjectINI(values.ProjectINI.get());
  if (wiring.config.FullScreen) bridge.SetInFullscreen(true);
  bridge.SetServices(&wiring.services, values.AppDataDirPath);
  bridge.SetProgramArguments(values.ChildInstance ? std::vector<ustring>() : wiring.args);
  // Files' bytes travel by fetch to the bridge's own address, outside its JSON.
  form.SetServiceHandler([&bridge](const TServiceRequest& request) { return bridge.AnswerTransfer(request); });
  WireUpdater(form, bridge, wiring);
  WireDesktop(form, bridge, wiring);
  form.SetStartPageURL(MainWindowStartPage(values.ChildInstance ? wiring.args : std::vector<ustring>(), values.AppID,
                                           values.AppIndexHtml, wiring.secureOrigin, values.DevUrl));
}

}  // namespace vantrel
