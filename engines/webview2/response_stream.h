#pragma once
// The body of an answer as the stream WebView2 reads: on a thread of its
// own, from the start, to the end. Agile (no thread of its own; reads are
// serialised), also a sequential stream, and reading from its source as it
// is read: a package entry is decrypted and inflated block by block, never
// held whole in memory.
#include <memory>
#include <mutex>

#include "platform/agile_stream_base.h"
#include "shared/base/byte_source.h"

namespace vantrel {

class TResponseStream final : public TAgileStreamBase {
 public:
  static ComPtr<IStream> Make(std::shared_ptr<TByteSource> source);

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;
#ifdef _WIN32
  // Only where it stands can be asked; it reads forward only.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override;
#endif

 private:
  explicit TResponseStream(std::shared_ptr<TByteSource> source) : source_(std::move(source)) {}

  std::mutex lock_;
  std::shared_ptr<TByteSource> source_;
  uint64_t position_ = 0;
  bool failed_ = false;
};

// A stream the browser gives (a request's content) as a byte source, read
// from where it stands; a failed read throws EVantrelError.
std::shared_ptr<TByteSource> StreamByteSource(ComPtr<IStream> stream);

}  // namespace vantrel
