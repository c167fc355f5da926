#include "engines/webkitgtk/media_server.h"

#include <unistd.h>

#include <cstdio>

#include "platform/random_bytes.h"
#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
// Most bytes read and appended per step: 256 KiB. A 600 KiB body goes out as 256, 256 and 88 KiB.
constexpr size_t kChunk = 256 * 1024;
// Only checked for write access in the constructor; nothing here writes there.
constexpr char kMediaBufferFolder[] = "/var/tmp";

// Moves the media of the app's own documents (never another page's: the
// address stays in this script) to the loopback server.
constexpr char kMediaAdapter[] = R"JS((function (base) {
  if (location.origin !== "app://localhost") return;
  var moved = function (address) {
    var url;
    try { url = new URL(address, document.baseURI); } catch (e) { return null; }
    return url.origin === "app://localhost" ? base + url.pathname.slice(1) + url.search : null;
  };
  var fix = function (element) {
    var target = element.getAttribute("src") && moved(element.getAttribute("src"));
    if (!target) return;
    element.setAttribute("src", target);
    var owner = element.parentElement;
    if (element.localName === "source" && owner && /^(video|audio)$/.test(owner.localName)) owner.load();
  };
  var fixTree = function (node) {
    if (node.nodeType !== 1) return;
    if (/^(video|audio|source)$/.test(node.localName)) fix(node);
    node.querySelectorAll("video,audio,source").forEach(fix);
  };
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      if (record.type === "attributes") fix(record.target);
      else record.addedNodes.forEach(fixTree);
    });
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["src"] });
  [HTMLMediaElement, HTMLSourceElement].forEach(function (type) {
    var property = Object.getOwnPropertyDescriptor(type.prototype, "src");
    Object.defineProperty(type.prototype, "src", {
      configurable: true, enumerable: property.enumerable, get: property.get,
      set: function (value) { property.set.call(this, moved(String(value)) || value); }
    });
  });
}))JS";

// What one answer still has to send.
struct TStreaming {
  // Shared with the host's answer, so the source stays alive for as long as the message still owns
  // this record.
  std::shared_ptr<TByteSource> body;
  // Bytes still owed. It starts at Body->Size(), the same number sent as Content-Length, so the
  // body never runs past the declared length.
  uint64_t left = 0;
};

// Appends the next part of the body, or ends it.
void SendNext(SoupServerMessage* message, TStreaming& streaming) {
  // Called once from Answer and again after libsoup writes each part, so at most one part is
  // queued at a time.
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (streaming.left == 0) {
    soup_message_body_complete(body);
    return;
  }
  // The buffer is the smaller of kChunk and what is left. With 100000 bytes left, it holds 100000
  // bytes, not 262144.
  std::string chunk(static_cast<size_t>(std::min<uint64_t>(kChunk, streaming.left)), '\0');
  size_t got = 0;
  try {
    // Read may return fewer bytes than asked. Only the count it returns is appended and
    // subtracted.
    got = streaming.body->Read(reinterpret_cast<uint8_t*>(chunk.data()), chunk.size());
  } catch (const std::exception&) {
    got = 0;
  }
  if (got == 0) {
    // The entry ended early or could not be read: the connection ends short.
    streaming.left = 0;
    soup_message_body_complete(body);
    return;
  }
  // Subtracting before appending keeps `left` right even when the append makes libsoup write at
  // once and call back in.
  streaming.left -= got;
  // Copied because `chunk` is a local string that is gone when this returns.
  soup_message_body_append(body, SOUP_MEMORY_COPY, chunk.data(), got);
}
}  // namespace

// The token becomes the first path segment. Requests that do not start with it get 404 in Answer.
TMediaServer::TMediaServer(TAnswer answer) : answer_(std::move(answer)), token_(RandomHex(16)) {
  server_ = gtk::GObjectRef<SoupServer>(soup_server_new("server-header", "", nullptr));
  GError* error = nullptr;
  // Port 0 lets the system pick a free port. If listening fails, base_ stays empty and no handler
  // is registered, so PageScript returns nothing.
  if (!soup_server_listen_local(server_.Get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    g_clear_error(&error);
    return;
  }
  GSList* uris = soup_server_get_uris(server_.Get());
  // The port is taken from the first listening URI. With no URIs, base_ stays empty just as on a
  // failed listen.
  if (uris)
    base_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/" + token_ + "/";
  // Frees the list and unrefs each GUri in it.
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  soup_server_add_handler(server_.Get(), ("/" + token_).c_str(), Handle, this, nullptr);
  // WebKitGTK's media player keeps what it plays in a file under /var/tmp
  // (a fixed place); where it cannot make one, media stay silent and the
  // page is told nothing, so at least the program's output says why.
  if (access(kMediaBufferFolder, W_OK) != 0)
    std::fprintf(stderr,
                 "vantrel: %s is not writable: WebKitGTK cannot buffer <video> and <audio>, which will not play\n",
                 kMediaBufferFolder);
}

std::string TMediaServer::PageScript() const {
  if (base_.empty()) return {};
  // The adapter is a function expression, so appending ("<base_>"); calls it with the base
  // address. base_ is put between the quotes without escaping.
  return std::string(kMediaAdapter) + "(\"" + base_ + "\");\n";
}

// Static trampoline for libsoup's C callback. Exceptions must not cross into C code, so any
// exception becomes a 500 status.
void TMediaServer::Handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
  try {
    static_cast<TMediaServer*>(self)->Answer(message);
  } catch (const std::exception&) {
    soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
  }
}

void TMediaServer::Answer(SoupServerMessage* message) {
  const std::string method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  const std::string prefix = "/" + token_ + "/";
  const std::string path = g_uri_get_path(uri);
  // Only GET and HEAD under "/<token>/" pass. GET /other/x gets 404; POST /<token>/a gets 405.
  if ((method != "GET" && method != "HEAD") || path.compare(0, prefix.size(), prefix) != 0) {
    soup_server_message_set_status(
        message, method == "GET" || method == "HEAD" ? SOUP_STATUS_NOT_FOUND : SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  const char* query = g_uri_get_query(uri);
  TEngineRequest request;
  request.Uri =
      Utf8ToUtf16("https://app.localhost/" + path.substr(prefix.size()) + (query ? "?" + std::string(query) : ""));
  request.Method = Utf8ToUtf16(method);
  request.WholeRanges = true;
  SoupMessageHeaders* asked = soup_server_message_get_request_headers(message);
  // Captures the raw header table. It stays valid because answer_ is called synchronously below,
  // while the message is alive.
  request.Header = [asked](const char16_t* name) {
    const char* value = soup_message_headers_get_one(asked, Utf16ToUtf8(name).c_str());
    return value ? Utf8ToUtf16(value) : ustring();
  };
  // No callback, or an empty answer from it, ends as 404.
  const std::optional<TResourceAnswer> answer = answer_ ? answer_(request) : std::nullopt;
  if (!answer) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, static_cast<guint>(answer->StatusCode),
                                 Utf16ToUtf8(answer->ReasonPhrase).c_str());
  SoupMessageHeaders* sent = soup_server_message_get_response_headers(message);
  // The headers arrive as one CRLF-joined text. Lines without ": " are skipped, and Content-Length
  // is dropped so it cannot disagree with the real body size.
  for (const ustring& line : TStrUtils::ExplodeStrings(u"\r\n", ResponseHeaders(*answer))) {
    const size_t colon = line.find(u": ");
    if (colon == ustring::npos) continue;
    const std::string name = Utf16ToUtf8(line.substr(0, colon));
    if (g_ascii_strcasecmp(name.c_str(), "Content-Length") == 0) continue;  // set below
    // Replace, not append: for a name that repeats, only the last line is kept.
    soup_message_headers_replace(sent, name.c_str(), Utf16ToUtf8(line.substr(colon + 2)).c_str());
  }
  // Set after the loop, so ContentType wins over any Content-Type line in the headers.
  soup_message_headers_replace(sent, "Content-Type", Utf16ToUtf8(answer->ContentType).c_str());
  const uint64_t length = answer->Body ? answer->Body->Size() : 0;
  soup_message_headers_set_content_length(sent, static_cast<goffset>(length));
  // HEAD gets the headers and Content-Length but no body. A zero length ends with an empty body.
  if (method == "HEAD" || length == 0) return;
  // Streamed a part at a time as the connection takes it: never the whole entry.
  auto* streaming = new TStreaming{answer->Body, length};
  g_object_set_data_full(G_OBJECT(message), "vtl-streaming", streaming,
                         [](gpointer data) { delete static_cast<TStreaming*>(data); });
  // Without accumulation, libsoup drops each part once it is written instead of holding the whole
  // body.
  soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage* written, gpointer data) {
                     SendNext(written, *static_cast<TStreaming*>(data));
                   }),
                   streaming);
  // Queues the first part; each wrote-chunk signal then queues the next until `left` reaches zero.
  SendNext(message, *streaming);
}

}  // namespace vantrel
