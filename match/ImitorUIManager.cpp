#include "match/ImitorUIManager.h"

namespace hummbox::match {

void ImitorUIManager::ShowNoTicketsPopup(std::string_view message) {
  noTicketsPopupShown_ = true;
  noTicketsMessage_ = std::string(message);
}

void ImitorUIManager::ShowRestartingStatus() { statusText_ = std::string(kRestartingText); }

void ImitorUIManager::ShowReturningToMainMenuStatus() { statusText_ = std::string(kReturningText); }

}  // namespace hummbox::match
