// ImitorPlayer: the networked player object, one per connected device, spawned by the host and
// owned by its device. The host replicates four values (in this wire order): the slot index, the
// initialized flag, the skin id and the display name. The owner sends its saved name and chosen
// skin with two owner-only messages. Every device builds the character model for the skin from
// a template under `characterModel`, plays the singing and idle animations, and keeps the name
// plate up to date; the owner also holds the take it recorded.
//
// Names are cleaned (a trailing "#digits" tag dropped) and normalised (controls, '<' and '>'
// dropped, lone surrogates dropped, at most 61 UTF-8 bytes and 32 units, a surrogate pair
// counting as one unit) before they are shown or replicated.
//
// Needs: platform/net (NetBehaviour), platform/audio (AudioClip), profile (PlayerDataManager,
// SkinDatabase), platform/anim (Animator), match/PlayerNamePlate, multiplayer/RoomPlayer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "match/PlayerNamePlate.h"
#include "multiplayer/RoomPlayer.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/net/NetBehaviour.h"
#include "profile/CharacterSkin.h"
#include "profile/SkinDatabase.h"

namespace hummbox::profile {
class PlayerDataManager;
}

namespace hummbox::match {

// The built-in skins are the profile's; the match speaks of them by these names.
using profile::CharacterSkin;
using profile::kBuiltInSkinIds;
using profile::TryParseCharacterSkin;

class ImitorPlayer : public net::NetBehaviour, public multiplayer::RoomPlayer {
 public:
  static constexpr std::string_view kTypeName = "ImitorPlayer";
  static constexpr std::string_view kDefaultSkinId = "Pabu";
  static constexpr std::string_view kDefaultName = "Player";

  // Replicated values, in wire order (the host writes, everyone reads).
  net::Replicated<std::int32_t> m_PlayerIndex{this, -1};
  net::Replicated<bool> m_IsInitialized{this, false};
  net::Replicated<net::FixedText> m_SkinId{this, net::FixedText(kDefaultSkinId)};
  net::Replicated<net::FixedText> m_PlayerName{this, net::FixedText(kDefaultName)};

  // Owner-only messages to the host, in this order.
  net::ServerRpc<net::FixedText> SetPlayerNameServerRpc{this, &ImitorPlayer::OnSetPlayerNameServerRpc};
  net::ServerRpc<net::NullableString> SetSkinServerRpc{this, &ImitorPlayer::OnSetSkinServerRpc};

  // Designer-set fields.
  engine::Handle<engine::GameObject> characterModel;  // parent of the character model
  engine::Handle<PlayerNamePlate> playerNamePlate;
  engine::Handle<profile::SkinDatabase> skinDatabase;  // unset: only the built-in ids, all m_DefaultSkin
  profile::CharacterTemplate m_DefaultSkin;
  engine::Handle<engine::GameObject> cameraFocusPoint;
  std::string singingAnimationState = "Singing";
  std::string idleAnimationState = "Happy Idle";
  float animationTransitionDuration = 0.1f;

  // Reads.
  std::int32_t PlayerIndex() const { return m_PlayerIndex.Value(); }
  bool IsSeated() const override { return IsSpawned() && PlayerIndex() >= 0; }
  bool IsInitialized() const { return m_IsInitialized.Value(); }
  std::string PlayerName() const;  // m_PlayerName through CleanPlayerName
  std::string SkinId() const { return m_SkinId.Value().str(); }
  CharacterSkin Skin() const { return ParseCharacterSkin(SkinId()); }
  engine::GameObject* CharacterInstance() const { return characterInstance_.Get(); }
  audio::AudioClip* Recording() const { return recording_.Get(); }
  bool IsLocal() const { return IsOwner(); }
  net::ClientId ClientId() const { return OwnerClientId(); }
  engine::GameObject* CameraFocusPoint() const { return cameraFocusPoint.Get(); }

  // Host: sets the slot, and the spawner's name unless the owner's own name has arrived.
  void InitializeServer(std::int32_t playerIndex, std::string_view playerName) override;
  // Host: as above, and the skin (`skinId` when valid, else "Pabu").
  void InitializeServer(std::int32_t playerIndex, std::string_view skinId, std::string_view playerName);
  void InitializeServer(std::int32_t playerIndex, CharacterSkin skin, std::string_view playerName);

  // Owner: asks to wear a skin (checked against the profile when it is ready).
  void RequestSkin(std::string_view skinId);
  void RequestSkin(CharacterSkin skin);
  // Host: writes a valid skin id; an invalid one is refused with a warning.
  void SetSkinServer(std::string_view skinId);
  // Host: writes the cleaned and normalised name ("Player"/"Player {n}" when that is blank).
  void SetPlayerNameServer(std::string_view playerName);

  static std::string CleanPlayerName(std::string_view name);
  static std::string NormalizePlayerName(std::string_view name);
  // The same walk over UTF-16 code units (where lone surrogates can occur).
  static std::string NormalizePlayerName(std::u16string_view name);
  // The id parsed as a built-in skin name ignoring case; Pabu when it names none.
  static CharacterSkin ParseCharacterSkin(std::string_view skinId);
  bool IsValidSkinId(std::string_view skinId) const;

  void PlaySingingAnimation();
  void StopSingingAnimation();

  // Owner: holds the take it recorded (owning it; a different earlier take is destroyed).
  void SetRecording(audio::AudioClip* recording);
  void ClearRecording();

 protected:
  void OnSpawned() override;
  void OnDespawned() override;
  void OnDestroy() override;

 private:
  void OnSetPlayerNameServerRpc(net::FixedText playerName, net::ClientId sender);
  void OnSetSkinServerRpc(net::NullableString skinId, net::ClientId sender);

  void OnSkinIdChanged(net::FixedText before, net::FixedText now);
  void OnPlayerIndexChanged(std::int32_t before, std::int32_t now);
  void OnIsInitializedChanged(bool before, bool now);
  void OnPlayerNameChanged(net::FixedText before, net::FixedText now);
  void OnProfileDataLoaded();

  void PushSavedProfile();
  void PushSavedSkin();
  void PushSavedName();

  void RefreshCharacter();
  void ShowCharacter(const profile::CharacterTemplate& prefab);
  void ClearCharacter();
  void RefreshNamePlate();
  void PlayAnimationState(const std::string& state);
  anim::Animator* FindAnimation();
  std::string LogName() const;  // "Player {index + 1}" for warnings

  engine::Handle<anim::Animator> characterAnimator_;
  profile::CharacterTemplate m_CharacterPrefab;
  engine::Handle<engine::GameObject> characterInstance_;
  engine::Handle<profile::PlayerDataManager> m_SubscribedPlayerData;
  engine::SubscriptionId dataLoadedSubscription_ = 0;
  std::optional<std::string> m_LastSubmittedName;
  bool m_HasOwnerName = false;
  bool subscribed_ = false;
  engine::Handle<audio::AudioClip> recording_;
};

}  // namespace hummbox::match
