/*
 * Turns an app's link schemes and file types into registry rows under the user's classes, and
 * writes or removes them through IUserClasses. RegisterAssociations checks every scheme before
 * writing any row, so a refused scheme leaves the registry untouched; it and
 * UnregisterAssociations both end by notifying the shell.
 */
#include "shared/config/shell_registration.h"

#include "shared/base/errors.h"

namespace vantrel {

namespace {
// The shell replaces %1 with the link or file being opened.
ustring OpenCommand(const TShellApp& app) { return u"\"" + app.programPath + u"\" \"%1\""; }
ustring IconOf(const TShellApp& app) { return u"\"" + app.programPath + u"\",0"; }
}  // namespace

std::vector<TRegistryRow> LinkSchemeRows(const TShellApp& app, const ustring& scheme) {
  return {
      {scheme, u"", u"URL:" + app.appName},
      {scheme, u"URL Protocol", u""},
      {scheme, kSchemeOwnerValue, app.appId},
      {scheme + u"\\DefaultIcon", u"", IconOf(app)},
      {scheme + u"\\shell\\open\\command", u"", OpenCommand(app)},
  };
}

std::vector<TRegistryRow> FileTypeRows(const TShellApp& app, const ustring& fileType) {
  const ustring progId = FileTypeProgId(app.appId, fileType);
  return {
      {progId, u"", app.appName + u" " + AsciiUpper(fileType.substr(1)) + u" file"},
      {progId + u"\\DefaultIcon", u"", IconOf(app)},
      {progId + u"\\shell\\open\\command", u"", OpenCommand(app)},
      {fileType + u"\\OpenWithProgids", progId, u""},
      {fileType, u"", progId, true},
  };
}

std::vector<TRegistryRow> RegistrationRows(const TShellApp& app) {
  std::vector<TRegistryRow> rows;
  for (const ustring& scheme : app.associations.linkSchemes) {
    for (TRegistryRow& row : LinkSchemeRows(app, scheme)) rows.push_back(std::move(row));
  }
  for (const ustring& type : app.associations.fileTypes) {
    for (TRegistryRow& row : FileTypeRows(app, type)) rows.push_back(std::move(row));
  }
  return rows;
}

void RegisterAssociations(IUserClasses& classes, const TShellApp& app) {
  for (const ustring& scheme : app.associations.linkSchemes) {
    const auto owner = classes.ReadString(scheme, kSchemeOwnerValue);
    const bool taken =
        owner ? *owner != app.appId : classes.ReadString(scheme + u"\\shell\\open\\command", u"").has_value();
    if (taken) {
      throw EVantrelError("The link scheme \"" + Utf16ToUtf8(scheme) +
                          "\" is already registered by another program; nothing was registered.");
    }
  }
  for (const TRegistryRow& row : RegistrationRows(app)) {
    if (row.onlyIfFree) {
      const auto current = classes.ReadString(row.key, row.name);
      // The file type's default value is written only when it is missing, empty or already this
      // app's ProgId, so another program's default stays in place.
      if (current && !current->empty() && *current != row.data) continue;
    }
    classes.WriteString(row.key, row.name, row.data);
  }
  classes.NotifyAssociationsChanged();
}

void UnregisterAssociations(IUserClasses& classes, const TShellApp& app) {
  for (const ustring& scheme : app.associations.linkSchemes) {
    // Only a scheme whose owner value is this app's id is deleted.
    if (classes.ReadString(scheme, kSchemeOwnerValue) == app.appId) classes.DeleteTree(scheme);
  }
  for (const ustring& type : app.associations.fileTypes) {
    const ustring progId = FileTypeProgId(app.appId, type);
    classes.DeleteTree(progId);
    classes.DeleteValue(type + u"\\OpenWithProgids", progId);
    // The values are removed first so the emptiness check can drop a key that only this app
    // filled.
    classes.DeleteKeyIfEmpty(type + u"\\OpenWithProgids");
    if (classes.ReadString(type, u"") == progId) classes.DeleteValue(type, u"");
    classes.DeleteKeyIfEmpty(type);
  }
  classes.NotifyAssociationsChanged();
}

}  // namespace vantrel
