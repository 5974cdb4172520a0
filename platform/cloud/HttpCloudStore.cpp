/*
 * Loads and saves build a JSON body and send it through Call, which gets a token, posts, and turns
 * a status other than 200 into an exception. The public methods only start static coroutines that
 * share ownership of link_, so a request in flight stays valid if the store is destroyed. A 200
 * answer is still checked for its shape before use.
 */
#include "platform/cloud/HttpCloudStore.h"

#include "platform/cloud/CloudFailure.h"
#include "platform/engine/Exceptions.h"

namespace hummbox::cloud {
namespace {

using nlohmann::json;

engine::InvalidDataException BadAnswer() {
  return engine::InvalidDataException("The cloud save service sent an answer that makes no sense.");
}

// The server's short message, kept short and printable before a player sees it.
std::string MessageOf(const json& body) {
  std::string out;
  // At most 200 bytes are taken, and a control character such as a newline becomes a space.
  if (body.is_object() && body.contains("message") && body["message"].is_string())
    for (char c : body["message"].get<std::string>().substr(0, 200)) out += (c >= 0x20 && c != 0x7F) ? c : ' ';
  return out;
}

}  // namespace

HttpCloudStore::HttpCloudStore(std::shared_ptr<http::HttpClient> http, std::string baseUrl, TokenSource token,
                               int timeoutSeconds)
    : link_(std::make_shared<Link>(Link{std::move(http), std::move(baseUrl), std::move(token), timeoutSeconds})) {}

engine::Task<json> HttpCloudStore::Call(std::shared_ptr<Link> link, std::string path, std::string body) {
  http::HttpResponse answer;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first round takes the current token; a 401 leads to one more round with renew true, and
    // a second 401 leaves the loop and is reported.
    SessionToken session = co_await link->token(attempt > 0);
    if (session.status != 200) std::rethrow_exception(CloudFailure(session.status, ""));
    http::HttpRequest request;
    request.method = "POST";
    request.url = link->baseUrl + path;
    request.headers = {{"Authorization", "Bearer " + session.token}, {"Content-Type", "application/json"}};
    // Copied, not moved, because a second round needs it again.
    request.body = body;
    request.timeoutSeconds = link->timeoutSeconds;
    answer = co_await link->http->SendAsync(std::move(request));
    if (answer.status != 401) break;
  }
  // Parsing without exceptions lets an error page that is not JSON still be reported by its
  // status.
  json parsed = json::parse(answer.body, nullptr, false);
  if (answer.status != 200) std::rethrow_exception(CloudFailure(answer.status, MessageOf(parsed)));
  if (!parsed.is_object()) throw BadAnswer();
  co_return parsed;
}

engine::Task<CloudItems> HttpCloudStore::LoadAsync(std::set<std::string> keys) {
  return Load(link_, std::move(keys));
}

engine::Task<CloudItems> HttpCloudStore::Load(std::shared_ptr<Link> link, std::set<std::string> keys) {
  json body = {{"keys", json(keys)}};
  json answer = co_await Call(link, "/v1/records/load", body.dump());
  auto records = answer.find("records");
  if (records == answer.end() || !records->is_object()) throw BadAnswer();
  CloudItems items;
  // (No structured bindings in coroutines: GCC 12 miscompiles them.)
  for (auto it = records->begin(); it != records->end(); ++it) {
    // Each value must be a string of JSON text, and a key that was not asked for fails the whole
    // load; a missing key is just absent from the result.
    if (!it->is_string() || !keys.count(it.key())) throw BadAnswer();
    items.emplace(it.key(), CloudItem(it.key(), it->get<std::string>()));
  }
  co_return items;
}

engine::Task<void> HttpCloudStore::SaveAsync(std::map<std::string, nlohmann::ordered_json> records) {
  return Save(link_, std::move(records));
}

engine::Task<void> HttpCloudStore::Save(std::shared_ptr<Link> link,
                                        std::map<std::string, nlohmann::ordered_json> records) {
  json texts = json::object();
  // A record {"gold":5} travels as a string, so its member order survives although json sorts
  // keys. Text that is not UTF-8 throws here, before anything is sent.
  for (auto it = records.begin(); it != records.end(); ++it) texts[it->first] = RecordText(it->first, it->second);
  json body = json::object();
  body["records"] = std::move(texts);
  json answer = co_await Call(link, "/v1/records/save", body.dump());
  if (!answer.contains("saved")) throw BadAnswer();
}

}  // namespace hummbox::cloud
