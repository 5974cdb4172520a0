/*
 * Loads and saves a device's records through the in-process record service. Both calls prepare
 * their logged body at once and hand the work to EmbeddedCalls, which runs it when the answer is
 * due; only then is the player looked up. Seed and StoredText skip that path and act immediately.
 */
#include "server/embedded/EmbeddedCloudStore.h"

#include "platform/cloud/CloudFailure.h"

namespace hummbox::server::embedded {
namespace {

std::exception_ptr MapCloudFailure(int status, const std::string&, const std::string& message) {
  return cloud::CloudFailure(status, message);
}

}  // namespace

// The account is shared with the sign-in service, so a sign-in after this constructor is seen here
// too.
EmbeddedCloudStore::EmbeddedCloudStore(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend,
                                       const EmbeddedSignInService& signIn)
    : backend_(std::move(backend)),
      account_(signIn.account()),
      credential_(signIn.credential()),
      calls_(device, MapCloudFailure) {}

engine::Task<cloud::CloudItems> EmbeddedCloudStore::LoadAsync(std::set<std::string> keys) {
  nlohmann::json body = nlohmann::json::array();
  for (const auto& k : keys) body.push_back(k);
  // The work runs on a later frame, so it captures its own copies and shared pointers rather than
  // `this`. The set is sorted: keys b and a are logged as ["a","b"].
  return calls_.Run<cloud::CloudItems>(
      "Load", body.dump(), [backend = backend_, account = account_, credential = credential_, keys] {
        std::string player = EmbeddedSignInService::CurrentPlayer(*backend, *account, credential);
        auto texts = backend->Records().Load(player, {keys.begin(), keys.end()});
        cloud::CloudItems items;
        for (auto& [key, text] : texts) items.emplace(key, cloud::CloudItem(key, std::move(text)));
        return items;
      });
}

engine::Task<void> EmbeddedCloudStore::SaveAsync(std::map<std::string, nlohmann::ordered_json> records) {
  std::map<std::string, std::string> texts;
  std::string body = "{";
  // Texts are made before the call reaches the hooks. If one record throws, the whole save ends as
  // a failed task, with nothing logged or stored.
  try {
    for (const auto& [key, value] : records) {
      texts[key] = cloud::RecordText(key, value);
      // The comma is added only once something follows the opening brace, as in {"a":1,"b":2};
      // dump() quotes and escapes the key.
      body += (body.size() > 1 ? "," : "") + nlohmann::json(key).dump() + ":" + texts[key];
    }
  } catch (...) {
    return engine::Task<void>::FromException(std::current_exception());
  }
  body += "}";
  return calls_.Run<void>("Save", body, [backend = backend_, account = account_, credential = credential_, texts] {
    std::string player = EmbeddedSignInService::CurrentPlayer(*backend, *account, credential);
    backend->Records().Save(player, texts);
  });
}

void EmbeddedCloudStore::Seed(const std::string& key, std::string jsonText) {
  // Before sign-in the text waits in the shared account, where a later seed of the same key
  // replaces it.
  if (account_->playerId)
    backend_->SeedRecords(*account_->playerId, {{key, std::move(jsonText)}});
  else
    account_->pendingSeeds[key] = std::move(jsonText);
}

std::optional<std::string> EmbeddedCloudStore::StoredText(const std::string& key) const {
  // A seed still waiting for sign-in does not show here.
  if (!account_->playerId) return std::nullopt;
  auto texts = backend_->Storage().LoadRecords(*account_->playerId, {key});
  if (texts.empty()) return std::nullopt;
  return texts.begin()->second;
}

}  // namespace hummbox::server::embedded
