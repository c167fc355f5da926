#pragma once
// Requests, responses, their headers and deferrals.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engines/standin/com_base.h"

namespace vantrel::standin {

using HeaderList = std::vector<std::pair<ustring, ustring>>;

// Ends a wait when completed (once).
class Deferral final : public StandInObject<ICoreWebView2Deferral> {
 public:
  Deferral(std::shared_ptr<HomeThread> home, std::function<void()> onComplete)
      : StandInObject(std::move(home)), onComplete_(std::move(onComplete)) {}
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  // Empty once Complete has run it; Complete treats that as a second completion.
  std::function<void()> onComplete_;
};

class HeaderIterator final : public StandInObject<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  HeaderIterator(std::shared_ptr<HomeThread> home, HeaderList headers)
      : StandInObject(std::move(home)), headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) override;
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) override;

 private:
  // A copy of the list made when the iterator was created, so later edits to the collection are
  // not seen.
  HeaderList headers_;
  // Runs from 0 up to headers_.size(), where it stops; a value equal to the size means there is no
  // current header.
  size_t position_ = 0;
};

class RequestHeaders final : public StandInObject<ICoreWebView2HttpRequestHeaders> {
 public:
  using StandInObject::StandInObject;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
  HeaderList headers;
};

class ResponseHeaders final : public StandInObject<ICoreWebView2HttpResponseHeaders> {
 public:
  using StandInObject::StandInObject;
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
  // Response's constructor fills this from the parsed header text.
  HeaderList headers;
};

class Request final : public StandInObject<ICoreWebView2WebResourceRequest> {
 public:
  Request(std::shared_ptr<HomeThread> home, ustring uri);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;
  RequestHeaders& Headers() { return *headers_.Get(); }
  // Unlike put_Method, takes text that is already converted.
  void SetMethod(ustring method) { method_ = std::move(method); }

 private:
  ustring uri_;
  // The method a new request has until it is changed.
  ustring method_ = u"GET";
  ComPtr<IStream> content_;
  ComPtr<RequestHeaders> headers_;
};

class Response final : public StandInObject<ICoreWebView2WebResourceResponse> {
 public:
  Response(std::shared_ptr<HomeThread> home, IStream* content, int status, ustring reason, const ustring& headerText);
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) override;
  // A plain pointer into content_, without a reference of its own.
  IStream* Content() const { return content_.Get(); }
  int Status() const { return status_; }
  const ustring& Reason() const { return reason_; }
  const HeaderList& Headers() const { return headers_->headers; }
  const ustring& RawHeaders() const { return rawHeaders_; }

 private:
  ComPtr<IStream> content_;
  int status_;
  ustring reason_;
  // The header text as it came, before parsing.
  ustring rawHeaders_;
  ComPtr<ResponseHeaders> headers_;
};

// Reads a response body as WebView2 does: from its start, to its end,
// through ISequentialStream (any thread). Violations say what the stream
// lacked; `failed` what stopped the reading.
struct BodyRead {
  std::string body;
  // One entry per lack found, in the order found; reading continues despite them.
  std::vector<std::string> violations;
  // Set when a Read returned a failure; body then holds what came before it.
  bool failed = false;
};
BodyRead ReadWholeBody(IStream* content, bool agile);

// The answer as a transcript member list (status, reason, headers, body).
std::string DescribeAnswer(int status, const ustring& reason, const ustring& rawHeaders, const std::string& body);

}  // namespace vantrel::standin
