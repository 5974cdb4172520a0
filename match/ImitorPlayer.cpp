/*
 * Keeps a player's replicated slot, flag, skin and name in step with the model and name plate
 * shown on each device. Host methods write the values; the change handlers then rebuild what is
 * shown through RefreshCharacter and RefreshNamePlate, which can be called repeatedly. On the
 * owning device the saved profile is pushed at spawn, when its data loads and when the player
 * becomes initialized, since each push gives up quietly if its conditions are not met yet.
 * OnSpawned and OnDespawned pair the subscriptions and reset the per-spawn state.
 */
#include "match/ImitorPlayer.h"

#include <algorithm>

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Text.h"
#include "platform/net/NetObject.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::match {

namespace text = engine::text;
using text::Format;

namespace {

constexpr std::string_view kTag = "[ImitorPlayer] ";
constexpr std::size_t kMaxNameBytes = 61;
constexpr int kMaxNameUnits = 32;

std::string Tagged(std::string_view message) { return std::string(kTag) + std::string(message); }

// Whether an object tree carries anything of the networking layer, inactive parts included.
bool HasNetworkingParts(const engine::GameObject& root) {
  return root.GetComponentInChildren<net::NetObject>(true) != nullptr ||
         root.GetComponentInChildren<net::NetBehaviour>(true) != nullptr;
}

// Slots count from 0 and shown numbers from 1, so index 2 gives "Player 3"; the unassigned index
// -1 gives plain "Player".
std::string FallbackName(std::int32_t index) { return index < 0 ? std::string("Player") : Format("Player {0}", index + 1); }

}  // namespace

// Names -----------------------------------------------------------------------------------------

std::string ImitorPlayer::CleanPlayerName(std::string_view name) {
  // Drops a tag only when digits alone follow the last '#': "Ann#1234" becomes "Ann" and "A#1#22"
  // becomes "A#1". "#12", "Ann#" and "Ann#x1" come back merely trimmed, because a name needs
  // something before the '#' and a tag needs at least one digit.
  if (text::IsBlank(name)) return {};
  std::string trimmed = text::Trim(name);
  std::u16string units = text::ToUtf16(trimmed);
  auto hash = units.rfind(u'#');
  if (hash == std::u16string::npos || hash == 0 || hash + 1 >= units.size()) return trimmed;
  bool digits = std::all_of(units.begin() + static_cast<std::ptrdiff_t>(hash) + 1, units.end(),
                            [](char16_t u) { return text::IsDecimalDigit(u); });
  if (!digits) return trimmed;
  return text::Trim(text::ToUtf8(units.substr(0, hash)));
}

std::string ImitorPlayer::NormalizePlayerName(std::string_view name) {
  if (text::IsBlank(name)) return {};
  return NormalizePlayerName(text::ToUtf16(name));
}

std::string ImitorPlayer::NormalizePlayerName(std::u16string_view name) {
  // Trimmed on the units themselves: a round trip through UTF-8 would turn lone surrogates into U+FFFD.
  std::size_t begin = 0, end = name.size();
  while (begin < end && text::IsWhiteSpace(name[begin])) ++begin;
  while (end > begin && text::IsWhiteSpace(name[end - 1])) --end;
  if (begin == end) return {};
  std::u16string out;
  std::size_t bytes = 0;
  int count = 0;
  // Dropped units do not use up the limit of 32, because count moves only when something is
  // appended.
  for (std::size_t i = begin; i < end && count < kMaxNameUnits; ++i) {
    char16_t u = name[i];
    if (text::IsControl(u) || u == u'<' || u == u'>') continue;
    std::size_t unitLength = 1;
    std::size_t unitBytes;
    if (text::IsHighSurrogate(u)) {
      // An unpaired high surrogate is skipped by itself; the unit after it is still examined on
      // the next pass and may be kept.
      if (i + 1 >= end || !text::IsLowSurrogate(name[i + 1])) continue;
      unitLength = 2;
      unitBytes = 4;
    } else if (text::IsLowSurrogate(u)) {
      continue;
    } else {
      unitBytes = static_cast<std::size_t>(text::Utf8BytesOfUnit(u));
    }
    // Stops at the first character that does not fit instead of trying shorter ones after it, so
    // the result has no gap from this limit. Twenty 3-byte characters use 60 bytes; a twenty-first
    // would need 63 and ends the walk. The pair's size is added whole, so a pair is never split.
    if (bytes + unitBytes > kMaxNameBytes) break;
    out.append(name.substr(i, unitLength));
    bytes += unitBytes;
    ++count;
    // Steps over the low half of a pair; the loop's own increment covers the first unit.
    i += unitLength - 1;
  }
  // Trims again because dropped characters or the cut can leave white space at either end, as "<b>
  // Ann" without its brackets would if it began with a space.
  return text::Trim(text::ToUtf8(out));
}

std::string ImitorPlayer::PlayerName() const { return CleanPlayerName(m_PlayerName.Value().view()); }

void ImitorPlayer::SetPlayerNameServer(std::string_view playerName) {
  if (!IsServer()) return;
  std::string name = NormalizePlayerName(CleanPlayerName(playerName));
  // The fallback reads the slot, so callers that assign a slot must do so before they set the
  // name.
  if (text::IsBlank(name)) name = FallbackName(m_PlayerIndex.Value());
  m_PlayerName = net::FixedText(name);
  RefreshNamePlate();
}

void ImitorPlayer::OnSetPlayerNameServerRpc(net::FixedText playerName, net::ClientId sender) {
  if (!IsSpawned() || sender != OwnerClientId()) return;
  // Cleaned here as well as in SetPlayerNameServer so that a blank result can be turned away
  // first. Otherwise it would become a fallback name and be marked as the owner's own.
  std::string name = NormalizePlayerName(CleanPlayerName(playerName.view()));
  if (text::IsBlank(name)) return;
  m_HasOwnerName = true;
  SetPlayerNameServer(name);
}

// Initialisation ----------------------------------------------------------------------------------

void ImitorPlayer::InitializeServer(std::int32_t playerIndex, std::string_view playerName) {
  if (!IsServer()) {
    device().log().Warning(Tagged("InitializeServer can only be called by the server."));
    return;
  }
  // The slot goes first because a blank name falls back to one built from it. The initialized flag
  // goes up before RefreshCharacter, which does nothing while it is false. This overload leaves
  // m_SkinId as it is.
  m_PlayerIndex = playerIndex;
  if (!m_HasOwnerName) SetPlayerNameServer(playerName);
  m_IsInitialized = true;
  RefreshCharacter();
  RefreshNamePlate();
  device().log().Info(
      Format("{0}Initialized Player {1}. ClientId: {2} without overriding skin.", kTag, playerIndex, ClientId()));
}

void ImitorPlayer::InitializeServer(std::int32_t playerIndex, std::string_view skinId, std::string_view playerName) {
  if (!IsServer()) {
    device().log().Warning(Tagged("InitializeServer can only be called by the server."));
    return;
  }
  m_PlayerIndex = playerIndex;
  // A name the owner has already supplied outlives later initialisation in the same spawn; the
  // spawner's name serves until then.
  if (!m_HasOwnerName) SetPlayerNameServer(playerName);
  m_SkinId = net::FixedText(IsValidSkinId(skinId) ? skinId : kDefaultSkinId);
  m_IsInitialized = true;
  RefreshCharacter();
  RefreshNamePlate();
  device().log().Info(Format("{0}Initialized Player {1}. ClientId: {2}, Name: {3}, Skin: {4}", kTag, playerIndex,
                             ClientId(), PlayerName(), ToString(Skin())));
}

void ImitorPlayer::InitializeServer(std::int32_t playerIndex, CharacterSkin skin, std::string_view playerName) {
  InitializeServer(playerIndex, std::string_view(ToString(skin)), playerName);
}

// Skins -------------------------------------------------------------------------------------------

CharacterSkin ImitorPlayer::ParseCharacterSkin(std::string_view skinId) {
  return TryParseCharacterSkin(skinId).value_or(CharacterSkin::Pabu);
}

bool ImitorPlayer::IsValidSkinId(std::string_view skinId) const {
  if (text::IsBlank(skinId)) return false;
  // With a database assigned, its records alone decide, and a built-in id missing from it is
  // invalid. The built-in list counts only without a database.
  if (auto* database = skinDatabase.Get()) return database->GetById(skinId) != nullptr;
  return std::find(kBuiltInSkinIds.begin(), kBuiltInSkinIds.end(), skinId) != kBuiltInSkinIds.end();
}

void ImitorPlayer::RequestSkin(std::string_view skinId) {
  if (!IsOwner()) {
    device().log().Warning(Tagged("Only the owning player can change skin."));
    return;
  }
  if (!IsValidSkinId(skinId)) return;
  auto* profile = profile::PlayerDataManager::Instance();
  if (profile && profile->IsReady()) {
    if (!profile->IsSkinOwned(skinId)) {
      device().log().Warning(Format("{0}Cannot select unowned skin '{1}'.", kTag, skinId));
      return;
    }
    // Saved before the request goes out, so a later PushSavedSkin compares the replicated id with
    // the new choice and not the previous one.
    profile->SetSelectedSkin(skinId);
  }
  // The host's own player writes the value directly; on other devices the owner has to ask by
  // message.
  if (IsServer())
    SetSkinServer(skinId);
  else
    SetSkinServerRpc(net::NullableString(text::ToUtf16(skinId)));
}

void ImitorPlayer::RequestSkin(CharacterSkin skin) { RequestSkin(std::string_view(ToString(skin))); }

void ImitorPlayer::OnSetSkinServerRpc(net::NullableString skinId, net::ClientId) {
  // A null id becomes an empty one, which SetSkinServer refuses as blank with its usual warning.
  SetSkinServer(skinId ? text::ToUtf8(*skinId) : std::string());
}

void ImitorPlayer::SetSkinServer(std::string_view skinId) {
  if (!IsServer()) return;
  // An id that does not fit the replicated text would travel cut short and name another skin.
  if (!IsValidSkinId(skinId) || !net::FixedText::Fits(skinId)) {
    device().log().Warning(Format("{0}Invalid skin requested: {1}", kTag, skinId));
    return;
  }
  // No refresh is called here: the model follows through OnSkinIdChanged.
  m_SkinId = net::FixedText(skinId);
}

// Character model ---------------------------------------------------------------------------------

void ImitorPlayer::RefreshCharacter() {
  // The index and the flag may change separately, and both of their handlers lead here, so the
  // model is built once the later of the two is in place.
  if (!IsSpawned() || !m_IsInitialized.Value() || m_PlayerIndex.Value() < 0) return;
  if (!characterModel) {
    device().log().Error(Tagged("Character model parent is not assigned on the player template."));
    return;
  }
  // Without a database or a matching record the default template is used. A matching record
  // replaces it even if the record's own template is empty; that ends in the error below and
  // leaves the present model standing.
  profile::CharacterTemplate prefab = m_DefaultSkin;
  if (auto* database = skinDatabase.Get())
    if (const auto* record = database->GetById(SkinId())) prefab = record->characterPrefab;
  if (!prefab) {
    device().log().Error(Format("{0}No character model is assigned for skin {1}.", kTag, ToString(Skin())));
    return;
  }
  ShowCharacter(prefab);
}

void ImitorPlayer::ShowCharacter(const profile::CharacterTemplate& prefab) {
  std::int32_t index = m_PlayerIndex.Value();
  if (!prefab) {
    device().log().Error(Format("{0}Character model template is none for Player {1}.", kTag, index));
    return;
  }
  auto* parent = characterModel.Get();
  if (!parent) {
    device().log().Error(Format("{0}Character Model is not assigned on Player {1}.", kTag, index));
    return;
  }
  // Several handlers can ask for the same model during one initialisation; this keeps the existing
  // instance and its running animation instead of rebuilding it.
  if (characterInstance_ && m_CharacterPrefab == prefab) return;

  // Build under an inactive holder first: nothing of it wakes before it has been checked.
  auto* holder = device().CreateObject("CharacterStaging", &gameObject());
  holder->SetActive(false);
  engine::GameObject* instance = nullptr;
  try {
    instance = device().Instantiate(*prefab, holder);
  } catch (...) {
    // The template's own failure is the cause worth reading, not a guess at one.
    device().log().Error(
        Format("{0}Character template '{1}' could not be built for Player {2}: ", kTag, prefab->name, index) +
        engine::DescribeException(std::current_exception()));
    device().DestroyImmediate(holder);
    return;
  }
  if (!instance) {
    device().log().Error(
        Format("{0}Character template '{1}' could not be built for Player {2}.", kTag, prefab->name, index));
    device().DestroyImmediate(holder);
    return;
  }
  if (HasNetworkingParts(*instance)) {
    device().log().Error(Format(
        "{0}Character template '{1}' carries networking components; use a visual-only model and keep the networking "
        "components on the player root.",
        kTag, prefab->name));
    device().DestroyImmediate(holder);
    return;
  }
  // The old model goes only after the new one has been built and checked, so a bad template leaves
  // the player with the model it had.
  ClearCharacter();
  // ClearCharacter can refuse and keep its instance. The new model is then discarded with its
  // holder, so that two are not shown at once.
  if (characterInstance_) {
    device().DestroyImmediate(holder);
    return;
  }
  // Set after ClearCharacter, which resets this field; the early return at the top depends on it.
  m_CharacterPrefab = prefab;
  // The instance must leave the holder before the holder is destroyed, or it would be destroyed
  // along with it. Position and rotation are then reset relative to the new parent; scale is not
  // touched.
  instance->SetParent(parent);
  instance->transform().SetLocalPosition({});
  instance->transform().SetLocalRotation(engine::Quat::Identity());
  device().DestroyImmediate(holder);
  characterInstance_ = instance;
  characterAnimator_ = instance->GetComponentInChildren<anim::Animator>(true);
  if (!characterAnimator_)
    device().log().Warning(Format("{0}No animation component found on the character of {1}.", kTag, LogName()));
  RefreshNamePlate();
}

void ImitorPlayer::ClearCharacter() {
  if (auto* instance = characterInstance_.Get()) {
    // Returning here leaves all three fields set, which is how ShowCharacter can tell that the old
    // model is still in place.
    if (HasNetworkingParts(*instance)) {
      device().log().Error(
          Format("{0}Refusing to destroy a character model with networking components on {1}.", kTag, LogName()));
      return;
    }
    device().DestroyImmediate(instance);
  }
  characterInstance_.Reset();
  characterAnimator_.Reset();
  m_CharacterPrefab.reset();
}

// Animations --------------------------------------------------------------------------------------

anim::Animator* ImitorPlayer::FindAnimation() {
  // Searches again whenever nothing is cached, so an animator that was missing when the model was
  // built can still be found. While there is none, each call with a model logs the warning.
  if (auto* cached = characterAnimator_.Get()) return cached;
  auto* instance = characterInstance_.Get();
  if (!instance) return nullptr;
  characterAnimator_ = instance->GetComponentInChildren<anim::Animator>(true);
  if (!characterAnimator_)
    device().log().Warning(Format("{0}No animation component found on the character of {1}.", kTag, LogName()));
  return characterAnimator_.Get();
}

void ImitorPlayer::PlayAnimationState(const std::string& state) {
  auto* animation = FindAnimation();
  // A missing model, controller or state name is passed over here without a warning of its own; a
  // name the controller does not know is reported below.
  if (!animation || !animation->HasController() || text::IsBlank(state)) return;
  if (!animation->HasState(anim::Animator::kBaseLayer, state)) {
    device().log().Warning(Format("{0}Animation state '{1}' not found on {2}.", kTag, state, LogName()));
    return;
  }
  // A negative duration counts as 0, so -0.5 switches without a blend.
  animation->CrossFadeInFixedTime(state, std::max(0.0f, animationTransitionDuration));
}

void ImitorPlayer::PlaySingingAnimation() { PlayAnimationState(singingAnimationState); }
void ImitorPlayer::StopSingingAnimation() { PlayAnimationState(idleAnimationState); }

// The local take ----------------------------------------------------------------------------------

void ImitorPlayer::SetRecording(audio::AudioClip* recording) {
  if (!IsOwner()) {
    device().log().Warning(Tagged("Attempted to set recording on a non-local player."));
    return;
  }
  // Assigning the clip already held must not destroy it. Passing null destroys the held clip and
  // leaves none.
  if (auto* held = recording_.Get(); held && held != recording) audio::AudioClip::Destroy(held);
  recording_ = recording;
  if (recording)
    device().log().Info(Format("{0}Recording assigned to local player. ClientId: {1}, Duration: {2:0.00}s", kTag,
                               ClientId(), recording->length()));
}

void ImitorPlayer::ClearRecording() {
  // Has no owner check, unlike SetRecording, because despawn and destruction run it on any device;
  // with no take held it changes nothing.
  if (auto* held = recording_.Get()) audio::AudioClip::Destroy(held);
  recording_.Reset();
}

// Name plate --------------------------------------------------------------------------------------

void ImitorPlayer::RefreshNamePlate() {
  std::int32_t index = m_PlayerIndex.Value();
  std::string shown = PlayerName();
  if (text::IsBlank(shown)) shown = FallbackName(index);
  // For index 1 and the name "Ann" the object is called "Player 2 - Ann", while the plate shows
  // just "Ann".
  gameObject().SetName(index < 0 ? "Player - " + shown : Format("Player {0} - {1}", index + 1, shown));
  if (auto* plate = playerNamePlate.Get()) plate->SetPlayerName(shown);
}

std::string ImitorPlayer::LogName() const { return Format("Player {0}", m_PlayerIndex.Value() + 1); }

// Lifecycle ---------------------------------------------------------------------------------------

void ImitorPlayer::OnSpawned() {
  // Forgotten at each spawn so that the saved name is submitted again even if it equals the one
  // sent in an earlier spawn.
  m_LastSubmittedName.reset();
  m_HasOwnerName = false;
  if (!subscribed_) {
    m_SkinId.OnValueChanged.Subscribe(this, &ImitorPlayer::OnSkinIdChanged);
    m_PlayerIndex.OnValueChanged.Subscribe(this, &ImitorPlayer::OnPlayerIndexChanged);
    m_IsInitialized.OnValueChanged.Subscribe(this, &ImitorPlayer::OnIsInitializedChanged);
    m_PlayerName.OnValueChanged.Subscribe(this, &ImitorPlayer::OnPlayerNameChanged);
    subscribed_ = true;
  }
  // Handles a player that is already initialized when it spawns here, without relying on a change
  // event to build the model.
  if (m_IsInitialized.Value()) RefreshCharacter();
  if (IsOwner()) {
    auto* profile = profile::PlayerDataManager::Instance();
    // The id returned by Subscribe belongs to this profile object, so the object is remembered for
    // unsubscribing instead of being looked up again later.
    m_SubscribedPlayerData = profile;
    if (profile) dataLoadedSubscription_ = profile->DataLoaded.Subscribe([this] { OnProfileDataLoaded(); });
    // Tried at once in case the profile is already loaded; if it is not ready the push does
    // nothing and DataLoaded repeats it.
    PushSavedProfile();
  }
  RefreshNamePlate();
}

void ImitorPlayer::OnDespawned() {
  if (subscribed_) {
    m_SkinId.OnValueChanged.UnsubscribeAll(this);
    m_PlayerIndex.OnValueChanged.UnsubscribeAll(this);
    m_IsInitialized.OnValueChanged.UnsubscribeAll(this);
    m_PlayerName.OnValueChanged.UnsubscribeAll(this);
    subscribed_ = false;
  }
  // An id of 0 means no subscription, which is the case on devices that do not own this player.
  if (auto* profile = m_SubscribedPlayerData.Get(); profile && dataLoadedSubscription_ != 0)
    profile->DataLoaded.Unsubscribe(dataLoadedSubscription_);
  dataLoadedSubscription_ = 0;
  m_SubscribedPlayerData.Reset();
  m_LastSubmittedName.reset();
  m_HasOwnerName = false;
  ClearRecording();
  ClearCharacter();
}

void ImitorPlayer::OnDestroy() {
  // Destroyed without a despawn: the profile owner outlives this object and must not call it.
  if (auto* profile = m_SubscribedPlayerData.Get(); profile && dataLoadedSubscription_ != 0)
    profile->DataLoaded.Unsubscribe(dataLoadedSubscription_);
  dataLoadedSubscription_ = 0;
  ClearRecording();
}

void ImitorPlayer::OnSkinIdChanged(net::FixedText, net::FixedText) {
  if (m_IsInitialized.Value()) RefreshCharacter();
}

void ImitorPlayer::OnPlayerIndexChanged(std::int32_t, std::int32_t) {
  RefreshNamePlate();
  if (m_IsInitialized.Value()) RefreshCharacter();
}

void ImitorPlayer::OnIsInitializedChanged(bool, bool now) {
  if (!now) return;
  // Needed as well as the push at spawn, because PushSavedName holds the name back until this flag
  // is true.
  if (IsOwner()) PushSavedProfile();
  RefreshCharacter();
  RefreshNamePlate();
}

void ImitorPlayer::OnPlayerNameChanged(net::FixedText, net::FixedText) { RefreshNamePlate(); }

void ImitorPlayer::OnProfileDataLoaded() { PushSavedProfile(); }

// The owner's pushes ------------------------------------------------------------------------------

void ImitorPlayer::PushSavedProfile() {
  PushSavedSkin();
  PushSavedName();
}

void ImitorPlayer::PushSavedSkin() {
  if (!IsOwner() || !IsSpawned()) return;
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile || !profile->IsReady()) return;
  std::string selected = profile->SelectedSkinId();
  // Skips the request when the replicated id already matches, so repeated pushes cause no extra
  // messages.
  if (selected != SkinId()) RequestSkin(selected);
}

void ImitorPlayer::PushSavedName() {
  if (!IsOwner() || !IsSpawned() || !m_IsInitialized.Value()) return;
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile || !profile->IsReady()) return;
  std::string name = NormalizePlayerName(CleanPlayerName(profile->PlayerName()));
  // An empty m_LastSubmittedName equals no name, so the first usable name after a spawn goes
  // through; after that only a changed one does.
  if (text::IsBlank(name) || name == m_LastSubmittedName) return;
  if (IsServer()) {
    // Does for the host's own player what OnSetPlayerNameServerRpc does for the others: a later
    // InitializeServer will not replace this name.
    m_HasOwnerName = true;
    SetPlayerNameServer(name);
  } else {
    SetPlayerNameServerRpc(net::FixedText(name));
  }
  m_LastSubmittedName = name;
}

}  // namespace hummbox::match
