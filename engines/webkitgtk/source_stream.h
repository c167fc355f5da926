#pragma once
// A byte source as the GInputStream WebKitGTK reads an answer's body from:
// read as the engine asks for it (a package entry is decrypted and inflated
// block by block, never held whole), on whatever thread it reads.
#include <gio/gio.h>

#include <memory>

#include "engines/webkitgtk/gobject_ref.h"
#include "shared/base/byte_source.h"

namespace vantrel::gtk {

GObjectRef<GInputStream> MakeSourceStream(std::shared_ptr<TByteSource> source);

// A request's body stream as a byte source (read where it stands); a failed
// read throws EVantrelError.
std::shared_ptr<TByteSource> InputStreamSource(GInputStream* stream);

}  // namespace vantrel::gtk
