#pragma once
// The user's class registrations in the registry
// (HKEY_CURRENT_USER\Software\Classes): no administrator needed.
#include "shared/config/shell_registration.h"

namespace vantrel {

class TWin32UserClasses : public IUserClasses {
 public:
  std::optional<ustring> ReadString(const ustring& key, const ustring& name) const override;
  void WriteString(const ustring& key, const ustring& name, const ustring& data) override;
  void DeleteValue(const ustring& key, const ustring& name) override;
  void DeleteTree(const ustring& key) override;
  void DeleteKeyIfEmpty(const ustring& key) override;
  void NotifyAssociationsChanged() override;
};

}  // namespace vantrel
