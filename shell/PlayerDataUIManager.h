// PlayerDataUIManager: the main menu's profile labels — the editable player-name field and the
// coin and ticket balances, kept current through the profile's events. Until the profile is
// loaded the field is empty and unusable and both balances read "...". Every end of an edit
// stores the name (sanitized by the profile) and shows the stored form.
//
// Needs: profile/PlayerDataManager, platform/ui (InputField, Label).
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

namespace hummbox::profile {
class PlayerDataManager;
}

namespace hummbox::shell {

class PlayerDataUIManager : public engine::Component {
 public:
  static constexpr const char* kPending = "...";

  engine::Handle<ui::InputField> m_PlayerNameInputField;
  engine::Handle<ui::Label> m_PlayerCoinsText;
  engine::Handle<ui::Label> m_PlayerTicketsText;

  void RefreshUI();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnNameEdited(const std::string& text);

  engine::Handle<profile::PlayerDataManager> m_PlayerDataManager;
  engine::SubscriptionId loaded_{}, tickets_{}, coins_{}, noTicket_{};
  ui::ListenerId endEdit_{};
};

}  // namespace hummbox::shell
