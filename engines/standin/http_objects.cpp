// Requests, responses and their headers.
#include "engines/standin/http_objects.h"

#include <cstdio>

#include "engines/standin/json_text.h"

namespace vantrel::standin {

namespace {
// Returns the first header whose name matches case-insensitively, as a task-memory string. With no
// match, *value stays null and the result is E_INVALIDARG.
HRESULT FindHeader(const HeaderList& headers, LPCWSTR name, LPWSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  for (const auto& [n, v] : headers) {
    if (SameTextIgnoringCase(n, FromWide(name))) {
      *value = MakeCoTaskString(v);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// Scans the whole list and answers S_OK whether or not the name occurs; only a null out pointer
// fails.
HRESULT ContainsHeader(const HeaderList& headers, LPCWSTR name, BOOL* contains) {
  if (!contains) return E_POINTER;
  *contains = FALSE;
  for (const auto& header : headers) {
    if (SameTextIgnoringCase(header.first, FromWide(name))) *contains = TRUE;
  }
  return S_OK;
}

// The list arrives by value, so the iterator walks a snapshot: headers set or removed afterwards
// do not show in it. With onlyName, only same-named headers (any case) are kept, in their order.
// If none are kept, the iterator is empty from the start.
HRESULT IteratorOf(const std::shared_ptr<HomeThread>& home, HeaderList headers, const WCHAR* onlyName,
                   ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  if (!iterator) return E_POINTER;
  if (onlyName) {
    HeaderList matching;
    for (auto& h : headers) {
      if (SameTextIgnoringCase(h.first, FromWide(onlyName))) matching.push_back(h);
    }
    headers = std::move(matching);
  }
  *iterator = new HeaderIterator(home, std::move(headers));
  return S_OK;
}

// FNV-1a over the bytes, with the 64-bit offset basis and prime; each byte is XORed in before the
// multiply.
uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// "Name: value" lines separated by new lines (a CR before the new line is
// not part of the value).
HeaderList ParseHeaderText(const ustring& text) {
  HeaderList headers;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    // A last line without a new line runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == ustring::npos) end = text.size();
    ustring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    // Only the first colon splits, and only spaces after it are skipped: "A:  b:c" gives name "A"
    // and value "b:c". Tabs and trailing spaces stay in the value.
    const size_t colon = line.find(u':');
    if (colon != ustring::npos) {
      size_t valueStart = colon + 1;
      while (valueStart < line.size() && line[valueStart] == u' ') ++valueStart;
      headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    } else if (!line.empty()) {
      // A line without a colon becomes a name with an empty value; an empty line, including one
      // holding only a CR, is dropped.
      headers.emplace_back(line, u"");
    }
    start = end + 1;
  }
  return headers;
}
}  // namespace

HRESULT Deferral::Complete() {
  STANDIN_GUARD("ICoreWebView2Deferral::Complete");
  if (!onComplete_) return kInvalidState;  // completed before
  // The callback is taken out and cleared before it runs, so a second Complete, even one made from
  // inside it, gets kInvalidState. The explicit null is needed because a moved-from std::function
  // need not be empty.
  auto done = std::move(onComplete_);
  onComplete_ = nullptr;
  done();
  return S_OK;
}

HRESULT HeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
  STANDIN_GUARD("GetCurrentHeader");
  if (!name || !value) return E_POINTER;
  // Past the end, nothing is written to either out pointer.
  if (position_ >= headers_.size()) return E_FAIL;
  *name = MakeCoTaskString(headers_[position_].first);
  *value = MakeCoTaskString(headers_[position_].second);
  return S_OK;
}
HRESULT HeaderIterator::get_HasCurrentHeader(BOOL* hasCurrent) {
  STANDIN_GUARD("get_HasCurrentHeader");
  return PutValue<BOOL>(hasCurrent, position_ < headers_.size());
}
HRESULT HeaderIterator::MoveNext(BOOL* hasNext) {
  STANDIN_GUARD("MoveNext");
  if (!hasNext) return E_POINTER;
  // position_ never passes the size, so repeated MoveNext at the end keeps answering FALSE. With
  // two headers, the first call moves to 1 and answers TRUE; the second moves to 2 and answers
  // FALSE.
  if (position_ < headers_.size()) ++position_;
  *hasNext = position_ < headers_.size();
  return S_OK;
}

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  STANDIN_GUARD("ICoreWebView2HttpRequestHeaders::GetHeader");
  return FindHeader(headers, name, value);
}
HRESULT RequestHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  STANDIN_GUARD("ICoreWebView2HttpRequestHeaders::GetHeaders");
  return IteratorOf(homePtr(), headers, name, iterator);
}
HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* contains) {
  STANDIN_GUARD("ICoreWebView2HttpRequestHeaders::Contains");
  return ContainsHeader(headers, name, contains);
}
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  STANDIN_GUARD("ICoreWebView2HttpRequestHeaders::SetHeader");
  // Every header of that name, in any case, is removed first, so SetHeader leaves exactly one, now
  // at the end of the list.
  RemoveHeader(name);
  headers.emplace_back(FromWide(name), FromWide(value));
  return S_OK;
}
HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
  STANDIN_GUARD("ICoreWebView2HttpRequestHeaders::RemoveHeader");
  for (auto it = headers.begin(); it != headers.end();) {
    // erase hands back the next element, so the iterator only advances by hand when nothing was
    // removed.
    it = SameTextIgnoringCase(it->first, FromWide(name)) ? headers.erase(it) : it + 1;
  }
  return S_OK;
}
HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  STANDIN_GUARD("ICoreWebView2HttpRequestHeaders::GetIterator");
  return IteratorOf(homePtr(), headers, nullptr, iterator);
}

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  STANDIN_GUARD("ICoreWebView2HttpResponseHeaders::AppendHeader");
  // Unlike SetHeader, repeats of a name are kept side by side.
  headers.emplace_back(FromWide(name), FromWide(value));
  return S_OK;
}
HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* contains) {
  STANDIN_GUARD("ICoreWebView2HttpResponseHeaders::Contains");
  return ContainsHeader(headers, name, contains);
}
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  STANDIN_GUARD("ICoreWebView2HttpResponseHeaders::GetHeader");
  return FindHeader(headers, name, value);
}
HRESULT ResponseHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  STANDIN_GUARD("ICoreWebView2HttpResponseHeaders::GetHeaders");
  return IteratorOf(homePtr(), headers, name, iterator);
}
HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  STANDIN_GUARD("ICoreWebView2HttpResponseHeaders::GetIterator");
  return IteratorOf(homePtr(), headers, nullptr, iterator);
}

Request::Request(std::shared_ptr<HomeThread> home, ustring uri)
    : StandInObject(home), uri_(std::move(uri)), headers_(ComPtr<RequestHeaders>::Attach(new RequestHeaders(home))) {}

HRESULT Request::get_Uri(LPWSTR* uri) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::get_Uri");
  return PutString(uri, uri_);
}
HRESULT Request::put_Uri(LPCWSTR uri) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::put_Uri");
  uri_ = FromWide(uri);
  return S_OK;
}
HRESULT Request::get_Method(LPWSTR* method) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::get_Method");
  return PutString(method, method_);
}
HRESULT Request::put_Method(LPCWSTR method) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::put_Method");
  method_ = FromWide(method);
  return S_OK;
}
HRESULT Request::get_Content(IStream** content) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::get_Content");
  if (!content) return E_POINTER;
  *content = ComPtr<IStream>(content_).Detach();
  return S_OK;
}
HRESULT Request::put_Content(IStream* content) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::put_Content");
  content_ = ComPtr<IStream>::Share(content);
  return S_OK;
}
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  STANDIN_GUARD("ICoreWebView2WebResourceRequest::get_Headers");
  if (!headers) return E_POINTER;
  *headers = ComPtr<RequestHeaders>(headers_).Detach();
  return S_OK;
}

Response::Response(std::shared_ptr<HomeThread> home, IStream* content, int status, ustring reason,
                   const ustring& headerText)
    : StandInObject(home),
      content_(ComPtr<IStream>::Share(content)),
      status_(status),
      reason_(std::move(reason)),
      rawHeaders_(headerText),
      headers_(ComPtr<ResponseHeaders>::Attach(new ResponseHeaders(home))) {
  // rawHeaders_ keeps the text as given; later AppendHeader calls change the parsed list but not
  // RawHeaders().
  headers_->headers = ParseHeaderText(headerText);
}

HRESULT Response::get_Content(IStream** content) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::get_Content");
  if (!content) return E_POINTER;
  *content = ComPtr<IStream>(content_).Detach();
  return S_OK;
}
HRESULT Response::put_Content(IStream* content) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::put_Content");
  content_ = ComPtr<IStream>::Share(content);
  return S_OK;
}
HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::get_Headers");
  if (!headers) return E_POINTER;
  *headers = ComPtr<ResponseHeaders>(headers_).Detach();
  return S_OK;
}
HRESULT Response::get_StatusCode(int* statusCode) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::get_StatusCode");
  return PutValue(statusCode, status_);
}
HRESULT Response::put_StatusCode(int statusCode) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::put_StatusCode");
  status_ = statusCode;
  return S_OK;
}
HRESULT Response::get_ReasonPhrase(LPWSTR* reasonPhrase) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
  return PutString(reasonPhrase, reason_);
}
HRESULT Response::put_ReasonPhrase(LPCWSTR reasonPhrase) {
  STANDIN_GUARD("ICoreWebView2WebResourceResponse::put_ReasonPhrase");
  reason_ = FromWide(reasonPhrase);
  return S_OK;
}

BodyRead ReadWholeBody(IStream* content, bool agile) {
  BodyRead read;
  // No stream gives an empty body, no violations and failed false.
  if (!content) return read;
  // Agility is only reported; reading goes ahead either way.
  if (!agile)
    read.violations.push_back(
        "the response stream is not agile (no IAgileObject): WebView2 reads it on another thread");
  ComPtr<ISequentialStream> sequential;
  if (FAILED(content->QueryInterface(IidOf<ISequentialStream>(), reinterpret_cast<void**>(sequential.Put()))) ||
      !sequential) {
    read.violations.push_back("the response stream does not answer ISequentialStream");
    // Falls back to reading through the IStream itself, which derives from ISequentialStream.
    sequential = ComPtr<ISequentialStream>::Share(content);
  }
  // A 64 KiB buffer reused for every Read.
  std::string chunk(1u << 16, '\0');
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = sequential->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &got);
    // Bytes reported by a failing Read are not kept; what was read before stays in body.
    if (FAILED(hr)) {
      read.failed = true;
      break;
    }
    read.body.append(chunk.data(), got);
    // Only a zero-byte read ends the loop, so a short read does not: 100000 bytes take reads of
    // 65536, 34464 and 0.
    if (got == 0) break;
  }
  return read;
}

// Yields members without braces, for the caller to embed. The body appears as its length, its
// FNV-1a hash as 16 zero-padded hex digits, and its first 64 bytes, which may cut a multi-byte
// character.
std::string DescribeAnswer(int status, const ustring& reason, const ustring& rawHeaders, const std::string& body) {
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(body)));
  return "\"status\":" + std::to_string(status) + ",\"reason\":" + J(reason) + ",\"headers\":" + J(rawHeaders) +
         ",\"bodyLength\":" + std::to_string(body.size()) + ",\"bodyFnv1a64\":\"" + hash +
         "\",\"bodyHead\":" + J(Utf16ToUtf8(Utf8ToUtf16(body.substr(0, 64))));
}

}  // namespace vantrel::standin
