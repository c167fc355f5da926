#pragma once
// Which group of vtl.ini's Allow key each bridge function needs.
#include "shared/bridge/bridge_functions.h"
#include "shared/config/allow_groups.h"

namespace vantrel {

inline TPermissionGroup GroupOf(TBridgeFunction function) {
  const char* page = PageNameOf(function);
  return page ? GroupOfPageName(page) : TPermissionGroup::Always;
}

}  // namespace vantrel
