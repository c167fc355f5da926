#pragma once
// The native services beyond the first sixteen commands: files and folders,
// the window, the shell, the clipboard and the key-value store. Each call
// gets its answer as JSON text, or an ECallFailed whose text rejects it.
#include <string>

#include "shared/base/errors.h"
#include "shared/base/ustring.h"
#include "shared/bridge/bridge_functions.h"
#include "shared/bridge/bridge_members.h"
#include "shared/bridge/bridge_platform.h"
#include "shared/bridge/bridge_services.h"
#include "shared/bridge/file_scope.h"
#include "shared/bridge/file_transfers.h"

namespace vantrel {

// A call that ran and failed: the page's promise is rejected with the text.
class ECallFailed : public EVantrelError {
 public:
  using EVantrelError::EVantrelError;
};

// Where a page's paths lead: relative ones into the application's folder,
// and, when vtl.ini sets a FileScope, only inside its folders.
class TPathRules {
 public:
  TPathRules() = default;
  TPathRules(IBridgeServices* services, TFileScope scope);
  bool HasScope() const { return scope_.IsSet(); }
  // The path the command acts on: with a scope, the canonical path (links
  // resolved); throws ECallFailed for a path outside the scope, a device
  // or one with wildcards.
  ustring Resolve(const ustring& given, const ustring& appFolder) const;
  // The same rule for the moment of use: judges the final path of what an
  // operation really opened or created (empty without a scope).
  TPathCheck UseCheck() const;

 private:
  IBridgeServices* services_ = nullptr;
  TFileScope scope_;
};

struct TNativeServicesSetup {
  IBridgeServices* services = nullptr;
  IBridgeMainWindow* window = nullptr;
  ustring appFolder;      // the application's files beside the program
  ustring appDataFolder;  // the application's own data folder
  const TPathRules* paths = nullptr;
  TFileTransfers* transfers = nullptr;  // readFile and writeFile hand out its addresses
};

class TNativeServices {
 public:
  // Largest text file readTextFile answers (its reply holds it as JSON).
  static constexpr uint64_t kMaxTextFileSize = 64u << 20;

  explicit TNativeServices(TNativeServicesSetup setup) : setup_(std::move(setup)) {}
  // True when `function` is one of these services: `answer` then holds its
  // result as JSON. Throws ECallFailed when it failed, EBridgeError when the
  // call cannot be read.
  bool Run(TBridgeFunction function, const TBridgeObject& data, std::string& answer);

 private:
  ustring Path(const TBridgeObject& data, const char16_t* name) const;
  TPathCheck Check() const { return setup_.paths ? setup_.paths->UseCheck() : TPathCheck(); }
  std::string Files(TBridgeFunction function, const TBridgeObject& data);
  std::string Window(TBridgeFunction function, const TBridgeObject& data);
  std::string Shell(TBridgeFunction function, const TBridgeObject& data);
  std::string Store(TBridgeFunction function, const TBridgeObject& data);
  IBridgeServices& Services() const;
  IBridgeMainWindow& MainWindow() const;
  TFileTransfers& Transfers() const;

  TNativeServicesSetup setup_;
};

// Whether openPath may open the file: not a program or script that the
// shell would run.
bool IsRunnableFileType(const ustring& path);
// Whether openExternal may open the address: http, https or mailto.
bool IsExternalAddress(const ustring& url);

}  // namespace vantrel
