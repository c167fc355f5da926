// Natively the scripted engine shows nothing: there are no windows.
#include "engines/standin/scripted/scripted_engine.h"

namespace vantrel::standin {

namespace {
class NoView final : public ScriptedView {
 public:
  void Place(HWND, const RECT&, bool) override {}
  void Show(const ustring&, const ustring&) override {}
};
}  // namespace

std::unique_ptr<ScriptedView> ScriptedView::Make(const std::shared_ptr<HomeThread>&) {
  return std::make_unique<NoView>();
}

}  // namespace vantrel::standin
