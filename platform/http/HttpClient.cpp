#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "platform/engine/Text.h"

namespace hummbox::http {

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  HttpResponse response;
  engine::TaskCompletionSource<HttpResponse> done;
  std::FILE* file = nullptr;  // the body's file, when it goes to one
  std::int64_t received = 0;
  std::int64_t cap = 0;
  bool tooLarge = false;
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    if (file) std::fclose(file);
  }
};

namespace {

std::string TooLarge(std::int64_t cap) {
  return "the answer is larger than " + std::to_string(cap) + " bytes";
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient(engine::Device& device, std::string caFile) : device_(device), caFile_(std::move(caFile)) {
  GlobalInit();
  multi_ = curl_multi_init();
  hook_ = device_.AddFrameHook(engine::FramePhase::Http, [this] { Poll(); });
}

// Returning less than was given makes curl end the transfer with a write error.
std::size_t HttpClient::Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  std::size_t n = size * count;
  t->received += static_cast<std::int64_t>(n);
  if (t->cap > 0 && t->received > t->cap) {
    t->tooLarge = true;
    return 0;
  }
  if (t->file) return std::fwrite(data, 1, n, t->file);
  t->response.body.append(data, n);
  return n;
}

HttpClient::~HttpClient() {
  device_.RemoveFrameHook(hook_);
  AbortAll();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::string HttpResponse::Text() const {
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) return body.substr(3);
  return body;
}

bool HttpClient::IsAllowedUrl(const std::string& url, std::string& why) {
  CURLU* u = curl_url();
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = false;
  if (rc != CURLUE_OK) {
    why = std::string("bad URL: ") + curl_url_strerror(rc);
  } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
             curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    why = "bad URL: no scheme or host";
  } else {
    std::string s = engine::text::ToLowerAscii(scheme), h = engine::text::ToLowerAscii(host);
    bool local = h == "127.0.0.1" || h == "localhost" || h == "[::1]" || h == "::1";
    ok = s == "https" || (s == "http" && local);
    if (!ok)
      why = s == "http" ? "plain HTTP is allowed only to this machine; use https" : "only https URLs are allowed";
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  return ok;
}

engine::Task<HttpResponse> HttpClient::SendAsync(HttpRequest request) {
  auto t = std::make_unique<Transfer>();
  auto task = t->done.GetTask();
  std::string why;
  bool refused = !IsAllowedUrl(request.url, why);
  if (!refused && request.timeoutSeconds < 1) why = "the time-out must be at least 1 s";
  if (why.empty() && !request.bodyFile.empty() && !(t->file = std::fopen(request.bodyFile.c_str(), "wb")))
    why = "cannot write " + request.bodyFile.filename().string();
  if (!why.empty()) {
    t->response.error = why;
    // Answered on the next frame, like any other answer.
    auto response = t->response;
    auto done = t->done;
    device_.After(0, true, [done, response]() mutable { done.TrySetResult(response); });
    return task;
  }
  CURL* e = curl_easy_init();
  t->easy = e;
  t->body = std::move(request.body);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string& caFile = request.caFile.empty() ? caFile_ : request.caFile;
  if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
  t->cap = request.maxBodyBytes;
  if (t->cap > 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  if (request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
  }
  for (const auto& [name, value] : request.headers)
    t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
  t->headers = curl_slist_append(t->headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
  transfers_[e] = std::move(t);
  return task;
}

void HttpClient::Poll() {
  if (transfers_.empty()) return;
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = transfers_.find(msg->easy_handle);
    if (it == transfers_.end()) continue;
    CURLcode code = msg->data.result;  // read before the handle leaves the multi
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    curl_multi_remove_handle(multi, t->easy);
    if (t->file && std::fclose(t->file) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
    t->file = nullptr;
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      t->response.status = static_cast<int>(status);
    } else {
      t->response.status = 0;
      t->response.body.clear();
      bool over = t->tooLarge || code == CURLE_FILESIZE_EXCEEDED;
      t->response.error = over ? TooLarge(t->cap) : curl_easy_strerror(code);
    }
    t->done.TrySetResult(std::move(t->response));
  }
}

void HttpClient::AbortAll() {
  for (auto& [easy, t] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  transfers_.clear();
}

}  // namespace hummbox::http
