#pragma once
// What registering an application's link schemes and file types writes under
// the user's HKEY_CURRENT_USER\Software\Classes, and how it is taken back
// again: exactly what was written, and nothing another program owns. The
// program's --register/--unregister and the installers the packer makes use
// the same rows.
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/base/ustring.h"
#include "shared/config/associations.h"

namespace vantrel {

// The user's class registrations, keys named relative to
// HKEY_CURRENT_USER\Software\Classes. Errors are EVantrelError.
class IUserClasses {
 public:
  virtual ~IUserClasses() = default;
  // A string value (name "" is the key's default value); nullopt when the
  // key or the value is missing.
  virtual std::optional<ustring> ReadString(const ustring& key, const ustring& name) const = 0;
  // Creates the key (and its parents) as needed.
  virtual void WriteString(const ustring& key, const ustring& name, const ustring& data) = 0;
  // Nothing happens when the value or key is missing.
  virtual void DeleteValue(const ustring& key, const ustring& name) = 0;
  virtual void DeleteTree(const ustring& key) = 0;
  // Deletes the key when it holds neither values nor subkeys.
  virtual void DeleteKeyIfEmpty(const ustring& key) = 0;
  // Tells the shell that associations changed.
  virtual void NotifyAssociationsChanged() = 0;
};

struct TShellApp {
  ustring appId;
  ustring appName;
  ustring programPath;  // the program the registrations start, as the command line names it
  TAssociations associations;
  std::vector<uint8_t> iconPng;  // the app's icon where the desktop takes one from a file (Linux)
};

// The value that marks a link scheme's key as this application's.
inline constexpr char16_t kSchemeOwnerValue[] = u"VantrelAppId";

struct TRegistryRow {
  ustring key;   // relative to HKEY_CURRENT_USER\Software\Classes
  ustring name;  // "" for the key's default value
  ustring data;
  // Written only when the value is missing or empty: a file type's default
  // handler, which another program may have claimed first.
  bool onlyIfFree = false;
};

// The values registering one link scheme writes (the key named by the
// scheme, holding kSchemeOwnerValue), and one file type (its identifier's
// key, then the type's OpenWithProgids entry and its default handler).
std::vector<TRegistryRow> LinkSchemeRows(const TShellApp& app, const ustring& scheme);
std::vector<TRegistryRow> FileTypeRows(const TShellApp& app, const ustring& fileType);
// Every value a registration writes, in order.
std::vector<TRegistryRow> RegistrationRows(const TShellApp& app);

// Writes the rows. Throws EVantrelError (before anything is written) when a
// link scheme is registered by another program.
void RegisterAssociations(IUserClasses& classes, const TShellApp& app);
// Removes what RegisterAssociations wrote: the app's link schemes (only those
// marked as its own), its file-type identifiers, its entries in the types'
// OpenWithProgids and their default where it names this app; keys left empty
// go too.
void UnregisterAssociations(IUserClasses& classes, const TShellApp& app);

}  // namespace vantrel
