#pragma once
// What every stream the program hands WebView2 shares: agile (no thread of
// its own, so WebView2 may read it on any thread), also the sequential
// stream it is, and no transactions, locks or clones.
#include "platform/com_object.h"

namespace vantrel {

class TAgileStreamBase : public TComObject<IStream> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object && riid == IidOf<ISequentialStream>()) {
      *object = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    if (object && riid == IidOf<IAgileObject>()) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return TComObject<IStream>::QueryInterface(riid, object);
  }
#ifdef _WIN32
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
#endif
};

}  // namespace vantrel
