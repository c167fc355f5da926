/*
 * Wraps a TMemoryStream as an IStream so WebView2 can read a response body from it or write a
 * capture into it. Owning moves the bytes into a heap TMemoryStream kept in owned_ and rewinds it;
 * Borrowing only points target_ at the caller's stream. Every method works through target_, so
 * Read, Write, Seek and CopyTo share one position. Both factories pass the new object to
 * ComPtr::Attach.
 */
#pragma once
// An IStream over a TMemoryStream: either one the stream owns (a response
// body handed to the browser) or one the caller keeps (a capture target).
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/agile_stream_base.h"
#include "shared/base/memory_stream.h"

namespace vantrel {

// owned_ and target_ are set only while the object is being created.
class TMemoryIStream final : public TAgileStreamBase {
 public:
  // Takes the bytes over; the stream owns them.
  static ComPtr<IStream> Owning(TMemoryStream bytes) {
    auto* stream = new TMemoryIStream(nullptr);
    stream->owned_ = std::make_unique<TMemoryStream>(std::move(bytes));
    stream->target_ = stream->owned_.get();
    // Rewinds so the browser's first Read starts at byte 0: a stream just filled by Write has its
    // position at the end and would read as empty.
    stream->target_->SetPosition(0);
    return ComPtr<IStream>::Attach(stream);
  }
  // Works on the caller's stream, which must outlive this object.
  static ComPtr<IStream> Borrowing(TMemoryStream& target) {
    // target_ is the caller's object and owned_ stays empty, so destroying this wrapper leaves the
    // caller's bytes alone.
    return ComPtr<IStream>::Attach(new TMemoryIStream(&target));
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (!buffer) return E_POINTER;
    // Fewer bytes than asked means the end of the data, and S_FALSE tells the reader so: asking
    // for 100 with 40 left gives *read = 40 and S_FALSE, and the next call gives 0 and S_FALSE.
    const size_t got = target_->Read(buffer, size);
    if (read) *read = static_cast<ULONG>(got);
    return got < size ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override {
    if (!buffer) return E_POINTER;
    // Every byte is reported as written; nothing from TMemoryStream::Write is checked here.
    target_->Write(buffer, size);
    if (written) *written = size;
    return S_OK;
  }

#ifdef _WIN32
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR)
      base = static_cast<int64_t>(target_->Position());
    else if (origin == STREAM_SEEK_END)
      base = static_cast<int64_t>(target_->Size());
    else if (origin != STREAM_SEEK_SET)
      return STG_E_INVALIDFUNCTION;
    // Each origin becomes an absolute position: at 10 with SEEK_CUR and a move of -4 the result is
    // 6. A position before 0 is refused; one past the end is accepted and kept.
    const int64_t to = base + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    target_->SetPosition(static_cast<size_t>(to));
    if (position) position->QuadPart = static_cast<ULONGLONG>(to);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (!to) return E_POINTER;
    const size_t position = target_->Position();
    // available is 0 when the position already lies past the end, so n is 0 and nothing is
    // written.
    const size_t available = position < target_->Size() ? target_->Size() - position : 0;
    // count may be larger than the data: n is the smaller of the two, cast to ULONG for the
    // destination's Write.
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(count.QuadPart, available));
    ULONG done = 0;
    const HRESULT hr = to->Write(target_->Data() + position, n, &done);
    // Advances only by what the destination accepted, so after a short write the rest can be
    // copied by a later call.
    target_->SetPosition(position + done);
    // read reports what was offered and written what was taken; they differ when the destination
    // wrote less.
    if (read) read->QuadPart = n;
    if (written) written->QuadPart = done;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    // Zeroing leaves pwcsName null, so the caller has no name to free, and every time and flag
    // field 0.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = target_->Size();
    return S_OK;
  }
#endif

 private:
  explicit TMemoryIStream(TMemoryStream* target) : target_(target) {}
  // Holds the bytes only for Owning streams; empty for borrowed ones.
  std::unique_ptr<TMemoryStream> owned_;
  TMemoryStream* target_;
};

}  // namespace vantrel
