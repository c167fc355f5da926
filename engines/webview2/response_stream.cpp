/*
 * Turns a byte source into the forward-only, read-only IStream that WebView2 reads an answer's
 * body from, and turns a request's content stream back into a byte source. Reads are serialised by
 * a mutex and pull from the source in pieces until the buffer fills or the source ends. Seek only
 * reports where the stream stands, because the source cannot go back. Once a read throws, the
 * stream stays failed.
 */
#include "engines/webview2/response_stream.h"

#include <algorithm>
#include <cstring>

#include "shared/base/errors.h"

namespace vantrel {

ComPtr<IStream> TResponseStream::Make(std::shared_ptr<TByteSource> source) {
  // The constructor is private, so Make is the only way a stream is built.
  return ComPtr<IStream>::Attach(new TResponseStream(std::move(source)));
}

HRESULT TResponseStream::Read(void* buffer, ULONG size, ULONG* read) {
  if (read) *read = 0;
  if (!buffer) return E_POINTER;
  std::lock_guard<std::mutex> guard(lock_);
  if (failed_) return E_FAIL;
  ULONG done = 0;
  try {
    // The source may return fewer bytes than asked, so it is read again until the buffer fills or
    // the source returns 0.
    while (done < size) {
      const size_t got = source_->Read(static_cast<uint8_t*>(buffer) + done, size - done);
      if (got == 0) break;
      done += static_cast<ULONG>(got);
    }
  } catch (...) {
    // A damaged entry or a failing disk: the browser gets a failed read,
    // never wrong bytes.
    failed_ = true;
    return E_FAIL;
  }
  position_ += done;
  if (read) *read = done;
  // A short read means the end: with 100 bytes asked and the source giving 60, then 0, *read is 60
  // and the result is S_FALSE.
  return done < size ? S_FALSE : S_OK;
}

HRESULT TResponseStream::Write(const void*, ULONG, ULONG* written) {
  if (written) *written = 0;
  return STG_E_ACCESSDENIED;
}

#ifdef _WIN32
HRESULT TResponseStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  std::lock_guard<std::mutex> guard(lock_);
  // Only seeks that stay put are allowed: after 4096 bytes are read, SET 4096 or CUR 0 succeeds,
  // while SET 0 fails.
  const bool here = (origin == STREAM_SEEK_CUR && move.QuadPart == 0) ||
                    (origin == STREAM_SEEK_SET && static_cast<uint64_t>(move.QuadPart) == position_);
  if (!here) return STG_E_INVALIDFUNCTION;
  if (position) position->QuadPart = position_;
  return S_OK;
}

HRESULT TResponseStream::CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (!to) return E_POINTER;
  uint64_t readTotal = 0, writtenTotal = 0;
  char chunk[65536];
  HRESULT hr = S_OK;
  // Each 64 KiB piece goes through Read, which takes the lock per piece; the loop stops at the
  // end, on a failed read or on a failed write.
  while (readTotal < count.QuadPart) {
    ULONG got = 0;
    hr = Read(chunk, static_cast<ULONG>(std::min<uint64_t>(sizeof chunk, count.QuadPart - readTotal)), &got);
    if (FAILED(hr) || got == 0) break;
    readTotal += got;
    ULONG put = 0;
    hr = to->Write(chunk, got, &put);
    writtenTotal += put;
    if (FAILED(hr)) break;
  }
  if (read) read->QuadPart = readTotal;
  if (written) written->QuadPart = writtenTotal;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT TResponseStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return E_POINTER;
  std::memset(stat, 0, sizeof *stat);
  stat->type = STGTY_STREAM;
  // Only the type and size are filled in; the size comes from the source.
  stat->cbSize.QuadPart = source_->Size();
  return S_OK;
}
#endif

namespace {
class TStreamByteSource final : public TByteSource {
 public:
  explicit TStreamByteSource(ComPtr<IStream> stream) : stream_(std::move(stream)) {}
  uint64_t Size() const override { return 0; }  // not known before the end
  size_t Read(uint8_t* buffer, size_t size) override {
    ULONG read = 0;
    // Each read is capped at 1 GiB so the count fits a ULONG; a short read returns just the bytes
    // it got.
    const HRESULT result = stream_->Read(buffer, static_cast<ULONG>(std::min<size_t>(size, 1u << 30)), &read);
    if (FAILED(result)) throw EVantrelError("The request's content could not be read");
    return read;
  }

 private:
  ComPtr<IStream> stream_;
};
}  // namespace

std::shared_ptr<TByteSource> StreamByteSource(ComPtr<IStream> stream) {
  return std::make_shared<TStreamByteSource>(std::move(stream));
}

}  // namespace vantrel
