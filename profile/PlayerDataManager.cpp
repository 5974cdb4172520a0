/*
 * Loads one account's profile, applies changes to it in memory and sends the whole record to the
 * cloud. Control runs from Awake to the shared load, which fills data_ and sets ready_; from then
 * on a change passes EnsureReady, edits data_ and calls Changed, which raises revision_ and starts
 * a save. Two counters drive saving: revision_ counts changes, savedRevision_ is the last one the
 * cloud accepted, and a gap between them is what keeps a save pending. A daily claim differs in
 * that it awaits its own save, so its caller sees the failure.
 */
#include "profile/PlayerDataManager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "platform/engine/Exceptions.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"
#include "platform/sessions/OnlineServices.h"
#include "services/AuthenticationManager.h"

namespace hummbox::profile {

namespace text = engine::text;
using services::AuthenticationManager;

namespace {

constexpr const char* kInvalidWallet = "Invalid cloud wallet; refusing to overwrite it.";
constexpr const char* kInvalidProgress = "Invalid daily reward progress.";
constexpr const char* kOverflow = "Arithmetic operation resulted in an overflow.";
constexpr std::int64_t kClaimPeriodSeconds = 86400;
constexpr double kFirstRetrySeconds = 2;
constexpr double kLongestRetrySeconds = 60;

std::int32_t Balance(std::int64_t value) {
  // Clamps in 64 bits before narrowing: 2147483747 becomes 2147483647 and -5 becomes 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// A profile read from the cloud, checked whole and not yet taken.
struct PlayerDataManager::Loaded {
  PlayerData data;
  std::optional<DailyRewardProgress> dailyRewards;                             // none: keep the current
  std::optional<std::vector<std::optional<std::string>>> grantedTransactions;  // none: keep the current
  bool built = false;                                                          // made from older keys
};

PlayerDataManager* PlayerDataManager::Instance() {
  return engine::CurrentInstance<PlayerDataManager>();
}

void PlayerDataManager::Awake() {
  if (!engine::ClaimPersistentInstance(this)) return;
  StartUpAsync();
}

void PlayerDataManager::OnDestroy() {
  if (retryTimer_) device().CancelTimer(*retryTimer_);
  device().ClearInstance(this);
}

// Awake drops the returned task, so a failure is caught here and reported rather than lost. The
// faulted load stays in initializationTask_, and the next InitializeAsync() call sees that and
// starts a new one.
engine::Task<void> PlayerDataManager::StartUpAsync() {
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) ReportFailure(failure);
}

// Reads -----------------------------------------------------------------------------------------

std::string PlayerDataManager::PlayerName() const {
  return data_ && !data_->PlayerName.empty() ? data_->PlayerName : std::string(DEFAULT_PLAYER_NAME);
}
std::int32_t PlayerDataManager::PlayerTickets() const {
  return data_ ? data_->PlayerTickets : DEFAULT_PLAYER_TICKETS;
}
std::int32_t PlayerDataManager::PlayerCoins() const {
  return data_ ? data_->PlayerCoins : DEFAULT_PLAYER_COINS;
}
std::string PlayerDataManager::SelectedSkinId() const {
  return data_ && !text::IsBlank(data_->SelectedSkin) ? data_->SelectedSkin : std::string(DEFAULT_SKIN);
}

CharacterSkin PlayerDataManager::SelectedSkin() const {
  return ParseSkin(data_ ? std::optional<std::string>(data_->SelectedSkin) : std::nullopt);
}
std::vector<std::string> PlayerDataManager::OwnedSkinIds() const {
  return data_ ? data_->OwnedSkins : std::vector<std::string>{};
}
bool PlayerDataManager::HasTicket() const {
  return ready_ && (!data_ || data_->PlayerTickets > 0);
}

// Load ------------------------------------------------------------------------------------------

engine::Task<void> PlayerDataManager::InitializeAsync() {
  if (ready_) {
    EnsureReady();
    return engine::Task<void>::CompletedTask();
  }
  // Callers arriving during a load get the same task; only a failed or cancelled one is replaced,
  // which is how a load is retried.
  if (!initializationTask_.IsValid() || initializationTask_.IsFaulted() || initializationTask_.IsCanceled())
    initializationTask_ = LoadAsync();
  return initializationTask_;
}

engine::Task<void> PlayerDataManager::LoadAsync() {
  co_await AuthenticationManager::InitializeAsync();
  std::optional<std::string> accountId = AuthenticationManager::PlayerId();
  std::set<std::string> keys{WALLET_KEY, PLAYER_NAME_KEY, PLAYER_TICKETS_KEY, PLAYER_COINS_KEY};
  cloud::CloudItems items = co_await sessions::OnlineServices::Current().Cloud().LoadAsync(std::move(keys));
  // The account is compared with the one noted before the request, since a sign-in change during
  // the wait would attach one player's data to another.
  if (!AuthenticationManager::IsSignedIn() || AuthenticationManager::PlayerId() != accountId)
    throw engine::InvalidOperationException("The account changed while loading player data.");

  auto wallet = items.find(WALLET_KEY);
  Loaded loaded = wallet != items.end() ? ReadWallet(wallet->second) : BuildFromOlderKeys(items);

  data_ = std::move(loaded.data);
  if (loaded.grantedTransactions) grantedTransactions_ = std::move(*loaded.grantedTransactions);
  if (loaded.dailyRewards) dailyRewards_ = *loaded.dailyRewards;
  loadedPlayerId_ = accountId;
  // Set only after the loaded fields are in place and before the events, so handlers can already
  // read and change the profile.
  ready_ = true;
  TicketsChanged.Invoke(PlayerTickets());
  CoinsChanged.Invoke(PlayerCoins());
  DataLoaded.Invoke();
  // A profile built from the older keys has no wallet record yet. Raising revision_ from 0 to 1
  // gives the save loop work; a plain wallet load leaves both counters equal and sends nothing.
  if (loaded.built) {
    ++revision_;
    SaveInBackground();
  }
}

PlayerDataManager::Loaded PlayerDataManager::ReadWallet(const cloud::CloudItem& item) {
  // Everything is checked before anything is taken, so a refused record leaves no trace.
  PlayerWalletSave save;
  try {
    std::optional<nlohmann::ordered_json> object = item.AsObject();
    if (!object) throw engine::InvalidOperationException(kInvalidWallet);
    save = PlayerWalletSave::FromJson(*object);
  } catch (const engine::InvalidDataException&) {
    throw engine::InvalidOperationException(kInvalidWallet);
  }
  if (save.PlayerCoins < 0 || save.PlayerTickets < 0 || !IsValidSelectedSkinId(save.SelectedSkin))
    throw engine::InvalidOperationException(kInvalidWallet);
  DailyRewardProgress progress = save.DailyRewards.value_or(DailyRewardProgress{});
  if (!progress.IsValid()) throw engine::InvalidOperationException(kInvalidProgress);

  std::vector<std::string> owned = SanitizeOwnedSkins(save.OwnedSkins);
  // SanitizeOwnedSkins puts the default skin in the list, so the fallback is owned too. The
  // dereference relies on the SelectedSkin check above.
  std::string selected = IsSkinOwnedInList(owned, *save.SelectedSkin) ? *save.SelectedSkin : DEFAULT_SKIN;
  Loaded loaded{PlayerData::Make(SanitizePlayerName(save.PlayerName), save.PlayerTickets, save.PlayerCoins, selected,
                                 std::move(owned)),
                progress, save.GrantedTransactions.value_or(std::vector<std::optional<std::string>>{}), false};
  return loaded;
}

PlayerDataManager::Loaded PlayerDataManager::BuildFromOlderKeys(const cloud::CloudItems& items) {
  auto name = items.find(PLAYER_NAME_KEY);
  auto tickets = items.find(PLAYER_TICKETS_KEY);
  auto coins = items.find(PLAYER_COINS_KEY);
  // dailyRewards and grantedTransactions stay unset, so LoadAsync leaves those members alone.
  // Negative balances become 0, while missing keys give the defaults: stored tickets of -3 load as
  // 0, an absent key as 5.
  Loaded loaded;
  loaded.data = PlayerData::Make(
      SanitizePlayerName(name != items.end() ? name->second.AsText() : std::optional<std::string>(DEFAULT_PLAYER_NAME)),
      std::max(0, tickets != items.end() ? tickets->second.AsInt32() : DEFAULT_PLAYER_TICKETS),
      std::max(0, coins != items.end() ? coins->second.AsInt32() : DEFAULT_PLAYER_COINS), DEFAULT_SKIN, {DEFAULT_SKIN});
  loaded.built = true;
  return loaded;
}

// Ready check and changes ---------------------------------------------------------------------

void PlayerDataManager::EnsureReady() const {
  if (!ready_) throw engine::InvalidOperationException("Await InitializeAsync() before modifying player data.");
  // ready_ stays true after a sign-out or account switch, so the account is compared on each call;
  // this is what stops one profile from being saved into another account.
  if (!AuthenticationManager::IsSignedIn() || AuthenticationManager::PlayerId() != loadedPlayerId_)
    throw engine::InvalidOperationException("Sign in to the account whose data was loaded before saving.");
}

void PlayerDataManager::Changed() {
  ++revision_;
  SaveInBackground();
}

void PlayerDataManager::SetPlayerName(std::string_view playerName) {
  EnsureReady();
  data_->PlayerName = SanitizePlayerName(playerName);
  Changed();
}

void PlayerDataManager::SetPlayerTickets(std::int64_t playerTickets) {
  EnsureReady();
  data_->PlayerTickets = Balance(playerTickets);
  Changed();
  TicketsChanged.Invoke(data_->PlayerTickets);
}

void PlayerDataManager::SetPlayerCoins(std::int64_t playerCoins) {
  EnsureReady();
  data_->PlayerCoins = Balance(playerCoins);
  Changed();
  CoinsChanged.Invoke(data_->PlayerCoins);
}

void PlayerDataManager::Add100Coins() {
  // Adds in 64 bits so a full balance saturates in SetPlayerCoins. The 0 only avoids reading
  // missing data; before loading, the call still throws there.
  SetPlayerCoins(std::int64_t{data_ ? data_->PlayerCoins : 0} + 100);
}

bool PlayerDataManager::TrySpendTickets(std::int32_t amount) {
  if (!ready_) return false;
  EnsureReady();
  std::int32_t tickets = PlayerTickets();
  // From here amount is at least 0, and the branch below needs it to be at most tickets, so the
  // difference cannot go negative. A request for -3 counts as 0 and succeeds, still saving and
  // raising TicketsChanged.
  amount = std::max(0, amount);
  if (tickets >= amount) {
    SetPlayerTickets(tickets - amount);
    return true;
  }
  NotEnoughTickets.Invoke();
  return false;
}

DailyRewardProgress PlayerDataManager::GetDailyRewardProgress() const {
  EnsureReady();
  return dailyRewards_;
}

// Grants in memory first, then saves. If the save fails, the grant stays and TotalClaims is one
// ahead: a claim expecting 4 leaves 5, and repeating it with 4 skips the grant and only saves.
engine::Task<void> PlayerDataManager::ClaimDailyRewardAsync(std::int64_t expectedTotalClaims, std::int32_t coins,
                                                            std::int32_t tickets) {
  co_await InitializeAsync();
  EnsureReady();
  // The upper bound keeps expectedTotalClaims + 1 below from overflowing.
  if (expectedTotalClaims < 0 || expectedTotalClaims > std::numeric_limits<std::int64_t>::max() - 1 || coins < 0 ||
      tickets < 0 || (coins == 0 && tickets == 0))
    throw engine::ArgumentException("Invalid daily reward.");

  if (dailyRewards_.TotalClaims == expectedTotalClaims) {
    std::int64_t now = device().wallClock().UnixSeconds();
    if (now < dailyRewards_.NextAvailableUnixSeconds)
      throw engine::InvalidOperationException("The next daily reward is not ready yet.");
    constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
    // Unlike the setters, a claim that would pass the limit is refused instead of saturated, so no
    // part of a reward is cut off. The checks come before the first write, so a throw leaves
    // balances and progress as they were.
    if (std::int64_t{data_->PlayerCoins} + coins > kMax32 || std::int64_t{data_->PlayerTickets} + tickets > kMax32)
      throw engine::OverflowException(kOverflow);
    // The next moment must be one a later load accepts, or the profile would never load again.
    if (now > DailyRewardProgress::kLastUnixSecond - kClaimPeriodSeconds || now < -kClaimPeriodSeconds)
      throw engine::OverflowException(kOverflow);
    data_->PlayerCoins += coins;
    data_->PlayerTickets += tickets;
    dailyRewards_.TotalClaims += 1;
    dailyRewards_.NextAvailableUnixSeconds = now + kClaimPeriodSeconds;
    ++revision_;
  } else if (dailyRewards_.TotalClaims != expectedTotalClaims + 1) {
    // (One ahead: an earlier claim was granted but not saved; it is only saved again.)
    throw engine::InvalidOperationException("Daily reward progress changed; reload the reward screen.");
  }

  co_await SavePlayerDataAsync();
  EnsureReady();
  CoinsChanged.Invoke(PlayerCoins());
  TicketsChanged.Invoke(PlayerTickets());
}

// Saves -----------------------------------------------------------------------------------------

PlayerWalletSave PlayerDataManager::BuildRecord() const {
  // A save sends the whole record, so a field left out here would vanish from the cloud copy;
  // grantedTransactions_ is passed on for that reason, just as it was loaded.
  PlayerWalletSave save;
  save.PlayerName = data_->PlayerName;
  save.PlayerTickets = data_->PlayerTickets;
  save.PlayerCoins = data_->PlayerCoins;
  save.SelectedSkin = data_->SelectedSkin;
  save.OwnedSkins = std::vector<std::optional<std::string>>(data_->OwnedSkins.begin(), data_->OwnedSkins.end());
  save.GrantedTransactions = grantedTransactions_;
  save.DailyRewards = dailyRewards_;
  return save;
}

engine::Task<void> PlayerDataManager::SavePlayerDataAsync() {
  EnsureReady();
  engine::AsyncLock::Holder held = co_await saveLock_.LockAsync();
  while (savedRevision_ < revision_) {
    // Checked on each pass, because the account may change while this waits for the lock or for
    // the previous upload.
    EnsureReady();
    // The snapshot is taken together with the record, before the wait. If revision_ goes from 3 to
    // 5 during the upload, savedRevision_ becomes 3 and the loop sends again; storing revision_
    // instead would mark two unsent changes as saved.
    std::int64_t snapshot = revision_;
    std::map<std::string, nlohmann::ordered_json> records;
    records.emplace(WALLET_KEY, BuildRecord().ToJson());
    co_await sessions::OnlineServices::Current().Cloud().SaveAsync(std::move(records));
    savedRevision_ = snapshot;
  }
}

// Its callers drop the task, so errors are caught here, reported and followed by a retry. An
// awaited save, as in a claim, lets the error through and starts no timer.
engine::Task<void> PlayerDataManager::SaveInBackground() {
  std::exception_ptr failure;
  try {
    co_await SavePlayerDataAsync();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The failure count restarts only when nothing is left unsaved, which brings the next pause
    // back to 2 seconds.
    if (savedRevision_ >= revision_) failedSaves_ = 0;
    co_return;
  }
  ReportFailure(failure);
  ScheduleRetry();
}

void PlayerDataManager::ReportFailure(const std::exception_ptr& failure) {
  device().log().Error(
      text::Format("[PlayerDataManager] Cloud operation failed: {0}", engine::DescribeException(failure)));
  CloudOperationFailed.Invoke(failure);
}

double PlayerDataManager::RetryDelaySeconds(int attempt) {
  // Doubles from 2: attempts 1 to 5 give 2, 4, 8, 16 and 32; the sixth reaches 64 and is cut to
  // 60. The loop ends once past the limit, so a large attempt costs no extra turns.
  double delay = kFirstRetrySeconds;
  for (int i = 1; i < attempt && delay < kLongestRetrySeconds; ++i) delay *= 2;
  return std::min(delay, kLongestRetrySeconds);
}

void PlayerDataManager::ScheduleRetry() {
  // One timer serves all failures: while it is pending, further failed saves neither add another
  // nor lengthen the pause.
  if (retryTimer_ || savedRevision_ >= revision_) return;
  ++failedSaves_;
  std::weak_ptr<engine::LifeToken> life = LifeWeak();
  retryTimer_ = device().After(RetryDelaySeconds(failedSaves_), true, [this, life] {
    if (life.expired()) return;
    // Cleared before saving, since a set retryTimer_ would stop a new failure from scheduling the
    // next retry.
    retryTimer_.reset();
    SaveIfPending();
  });
}

// A held lock means a save run is under way; its loop rereads revision_ and picks up newer
// changes, so a second run would add nothing.
void PlayerDataManager::SaveIfPending() {
  // Nothing to send, or no longer the account it belongs to: a save would only fail again.
  if (!ready_ || savedRevision_ >= revision_ || saveLock_.IsHeld()) return;
  if (!AuthenticationManager::IsSignedIn() || AuthenticationManager::PlayerId() != loadedPlayerId_) return;
  SaveInBackground();
}

void PlayerDataManager::OnApplicationPause(bool paused) {
  if (paused) SaveIfPending();
}

void PlayerDataManager::OnApplicationFocus(bool focused) {
  if (!focused) SaveIfPending();
}

void PlayerDataManager::OnApplicationQuit() {
  SaveIfPending();
}

// Skins -----------------------------------------------------------------------------------------

bool PlayerDataManager::IsSkinOwned(std::string_view skinId) const {
  return ready_ && data_ && IsSkinOwnedInList(data_->OwnedSkins, skinId);
}

bool PlayerDataManager::SetSelectedSkin(std::string_view skinId) {
  EnsureReady();
  if (text::IsBlank(skinId)) return false;
  if (!IsSkinOwned(skinId)) {
    device().log().Warning("[PlayerDataManager] Cannot select unowned skin '" + std::string(skinId) + "'.");
    return false;
  }
  if (data_->SelectedSkin == skinId) return true;
  data_->SelectedSkin = text::Trim(skinId);
  Changed();
  SelectedSkinChanged.Invoke(data_->SelectedSkin);
  return true;
}

bool PlayerDataManager::SetSelectedSkin(CharacterSkin skin) {
  return SetSelectedSkin(ToString(skin));
}

bool PlayerDataManager::TryPurchaseSkin(std::string_view skinId, std::int32_t price) {
  EnsureReady();
  if (price < 0 || text::IsBlank(skinId)) return false;
  // Owned entries are kept trimmed, so the id is looked up as it would be stored: one with spaces
  // around it is never charged twice.
  std::string stored = text::Trim(skinId);
  // An owned skin counts as bought: true, with no charge, even when the coins would not cover the
  // price.
  if (IsSkinOwned(stored)) return true;
  if (data_->PlayerCoins < price) return false;
  // Coins and skin change under one revision, so no save can hold the payment without the skin.
  data_->PlayerCoins -= price;
  data_->OwnedSkins.push_back(std::move(stored));
  Changed();
  CoinsChanged.Invoke(data_->PlayerCoins);
  OwnedSkinAdded.Invoke(std::string(skinId));
  return true;
}

bool PlayerDataManager::AddOwnedSkin(std::string_view skinId) {
  EnsureReady();
  if (text::IsBlank(skinId)) return false;
  std::string stored = text::Trim(skinId);  // looked up as it would be stored, as in TryPurchaseSkin
  if (IsSkinOwned(stored)) return false;
  data_->OwnedSkins.push_back(std::move(stored));
  Changed();
  OwnedSkinAdded.Invoke(std::string(skinId));
  return true;
}

bool PlayerDataManager::TryExchangeCoinsForTickets(std::int32_t price, std::int32_t tickets) {
  EnsureReady();
  if (price < 0 || tickets < 0 || data_->PlayerCoins < price) return false;
  // One revision for both balances, so no save can carry the coins taken without the tickets.
  data_->PlayerCoins -= price;
  data_->PlayerTickets = Balance(std::int64_t{data_->PlayerTickets} + tickets);
  Changed();
  CoinsChanged.Invoke(data_->PlayerCoins);
  TicketsChanged.Invoke(data_->PlayerTickets);
  return true;
}

// Static rules ----------------------------------------------------------------------------------

std::string PlayerDataManager::SanitizePlayerName(std::string_view playerName) {
  if (text::IsBlank(playerName)) return DEFAULT_PLAYER_NAME;
  // Length is measured in UTF-16 units, not bytes: 20 letters of two UTF-8 bytes each take 40
  // bytes and are kept whole.
  std::u16string units = text::ToUtf16(text::Trim(playerName));
  if (units.size() > MaxNameUnits) {
    // Never keep half of a surrogate pair: it has no UTF-8 form.
    std::size_t keep = text::IsHighSurrogate(units[MaxNameUnits - 1]) ? MaxNameUnits - 1 : MaxNameUnits;
    units.resize(keep);
  }
  return text::ToUtf8(units);
}

std::string PlayerDataManager::SanitizePlayerName(const std::optional<std::string>& playerName) {
  return SanitizePlayerName(playerName ? std::string_view(*playerName) : std::string_view());
}

std::vector<std::string> PlayerDataManager::SanitizeOwnedSkins(
    const std::optional<std::vector<std::optional<std::string>>>& source) {
  std::vector<std::string> owned;
  if (source)
    for (const auto& entry : *source) {
      if (!entry) continue;
      std::string id = text::Trim(*entry);
      // Tested after trimming, so "A" and " A " count as one and the first keeps its place. A
      // source of " A ", none, "A" yields "A", "Pabu".
      if (text::IsBlank(id) || IsSkinOwnedInList(owned, id)) continue;
      owned.push_back(std::move(id));
    }
  if (!IsSkinOwnedInList(owned, DEFAULT_SKIN)) owned.emplace_back(DEFAULT_SKIN);
  return owned;
}

bool PlayerDataManager::IsSkinOwnedInList(const std::vector<std::string>& skins, std::string_view skinId) {
  if (text::IsBlank(skinId) || skins.empty()) return false;
  return std::find(skins.begin(), skins.end(), skinId) != skins.end();
}

bool PlayerDataManager::IsValidSelectedSkinId(const std::optional<std::string>& skinId) {
  return skinId && !text::IsBlank(*skinId);
}

CharacterSkin PlayerDataManager::ParseSkin(const std::optional<std::string>& skinName) {
  if (!IsValidSelectedSkinId(skinName)) return CharacterSkin::Pabu;
  const std::string name = text::Trim(*skinName);
  if (std::optional<CharacterSkin> skin = TryParseCharacterSkin(name)) return *skin;
  // A number, with an optional sign.
  const char* last = name.data() + name.size();
  // from_chars accepts a minus but not a plus, so the plus is stepped over. front() is valid
  // because blank names returned earlier.
  const char* first = name.data() + (name.front() == '+' ? 1 : 0);
  std::int64_t value = -1;
  auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be the number: "2x" stops early and gives Pabu, and so does a value too
  // large for 64 bits.
  if (error != std::errc() || end != last) return CharacterSkin::Pabu;
  return value >= 0 && value < static_cast<std::int64_t>(kBuiltInSkinIds.size()) ? static_cast<CharacterSkin>(value)
                                                                                 : CharacterSkin::Pabu;
}

bool PlayerDataManager::IsValidSkin(CharacterSkin skin) {
  // Takes the enum's values to run from 0 without gaps, one for each entry of kBuiltInSkinIds.
  const auto value = static_cast<std::int32_t>(skin);
  return value >= 0 && value < static_cast<std::int32_t>(kBuiltInSkinIds.size());
}

}  // namespace hummbox::profile
