#pragma once
// A message dialog's standard buttons: their bit, the result pressing them
// gives, and their caption, in the order a dialog shows them.
#include <vector>

#include "runtime/startup_host.h"

namespace vantrel {

struct TStandardButton {
  TMsgDlgBtn bit;
  int modalResult;
  const char16_t* caption;
};

inline constexpr TStandardButton kStandardButtons[] = {
    {mbYes, 6, u"&Yes"},
    {mbNo, 7, u"&No"},
    {mbOK, 1, u"OK"},
    {mbCancel, 2, u"Cancel"},
    {mbAbort, 3, u"&Abort"},
    {mbRetry, 4, u"&Retry"},
    {mbIgnore, 5, u"&Ignore"},
    {mbAll, 12, u"&All"},
    {mbNoToAll, 13, u"N&o to All"},
    {mbYesToAll, 14, u"Yes to &All"},
    {mbHelp, 9, u"&Help"},
    {mbClose, 8, u"&Close"},
};

// The captions of the buttons in `buttons`: the caller's own, in order,
// then the standard ones.
inline std::vector<ustring> ButtonCaptions(TMsgDlgButtons buttons, const std::vector<ustring>& own) {
  std::vector<ustring> captions;
  for (const TStandardButton& b : kStandardButtons) {
    if (!(buttons & b.bit)) continue;
    const size_t k = captions.size();
    captions.push_back(k < own.size() ? own[k] : ustring(b.caption));
  }
  return captions;
}

// The button pressed when the user just confirms.
inline int DefaultButtonResult(TMsgDlgButtons buttons) { return (buttons & mbOK) ? 1 : (buttons & mbYes) ? 6 : 4; }

}  // namespace vantrel
