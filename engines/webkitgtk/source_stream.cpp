/*
 * Bridges the program's byte sources and GIO input streams in both directions. VtlSourceStream is
 * a GInputStream subclass whose read function pulls from a shared TByteSource under a mutex;
 * MakeSourceStream creates one and installs the source. TInputStreamSource goes the other way,
 * reading a GInputStream synchronously as a TByteSource. C++ exceptions become GErrors in one
 * direction, and GErrors become EVantrelError in the other.
 */
#include "engines/webkitgtk/source_stream.h"

#include <mutex>
#include <string>

#include "shared/base/errors.h"

namespace {

struct VtlSourceStream {
  GInputStream parent;
  // Heap pointers, because GType allocates the instance without running C++ constructors. They are
  // created in vtl_source_stream_init and deleted in FinalizeSource.
  std::shared_ptr<vantrel::TByteSource>* source;
  std::mutex* lock;  // reads may come from more than one thread, one at a time
};

struct VtlSourceStreamClass {
  GInputStreamClass parent_class;
};

// Generates vtl_source_stream_get_type and vtl_source_stream_parent_class, and requires the
// class_init and init functions below.
G_DEFINE_TYPE(VtlSourceStream, vtl_source_stream, G_TYPE_INPUT_STREAM)

gssize ReadSource(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  // The cast is valid because `parent` is the struct's first member.
  auto* self = reinterpret_cast<VtlSourceStream*>(stream);
  try {
    std::lock_guard<std::mutex> hold(*self->lock);
    // A return of 0 tells GIO the stream has ended.
    return static_cast<gssize>((*self->source)->Read(static_cast<uint8_t*>(buffer), count));
  } catch (const std::exception& failure) {
    // The exception's text is carried in the GError; -1 is GIO's failure return.
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, failure.what());
    return -1;
  }
}

// Nothing to release on close; the source is freed only at finalize.
gboolean CloseSource(GInputStream*, GCancellable*, GError**) { return TRUE; }

void FinalizeSource(GObject* object) {
  auto* self = reinterpret_cast<VtlSourceStream*>(object);
  // Deleting the holder drops this stream's reference to the source.
  delete self->source;
  delete self->lock;
  G_OBJECT_CLASS(vtl_source_stream_parent_class)->finalize(object);
}

void vtl_source_stream_class_init(VtlSourceStreamClass* type) {
  G_INPUT_STREAM_CLASS(type)->read_fn = ReadSource;
  G_INPUT_STREAM_CLASS(type)->close_fn = CloseSource;
  G_OBJECT_CLASS(type)->finalize = FinalizeSource;
}

void vtl_source_stream_init(VtlSourceStream* self) {
  // Runs inside g_object_new, so the pointer is empty until MakeSourceStream assigns the source.
  self->source = new std::shared_ptr<vantrel::TByteSource>();
  self->lock = new std::mutex();
}

// A GInputStream read synchronously, as a byte source.
class TInputStreamSource final : public vantrel::TByteSource {
 public:
  // Takes its own reference, which the destructor releases.
  explicit TInputStreamSource(GInputStream* stream) : stream_(G_INPUT_STREAM(g_object_ref(stream))) {}
  ~TInputStreamSource() override { g_object_unref(stream_); }
  uint64_t Size() const override { return 0; }  // not known ahead
  size_t Read(uint8_t* buffer, size_t size) override {
    GError* error = nullptr;
    // Blocks on the calling thread with no cancellable. A return of 0 means end of stream.
    const gssize got = g_input_stream_read(stream_, buffer, size, nullptr, &error);
    if (got < 0) {
      const std::string why = error ? error->message : "unknown error";
      g_clear_error(&error);
      throw vantrel::EVantrelError("Cannot read the request's body: " + why);
    }
    return static_cast<size_t>(got);
  }

 private:
  GInputStream* stream_;
};

}  // namespace

namespace vantrel::gtk {

GObjectRef<GInputStream> MakeSourceStream(std::shared_ptr<TByteSource> source) {
  auto* stream = static_cast<VtlSourceStream*>(g_object_new(vtl_source_stream_get_type(), nullptr));
  *stream->source = std::move(source);
  return GObjectRef<GInputStream>(G_INPUT_STREAM(stream));
}

std::shared_ptr<TByteSource> InputStreamSource(GInputStream* stream) {
  // A request without a body yields no source.
  if (!stream) return nullptr;
  return std::make_shared<TInputStreamSource>(stream);
}

}  // namespace vantrel::gtk
