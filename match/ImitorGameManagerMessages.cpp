// The match controller's message handlers and the match start, restart and exit operations.
//
// Every message of the controller is registered (in ImitorGameManager.h) with its final wire
// form. Those whose work belongs to the round loop, the match start and the restart are marked
// NOT YET BUILT below: they only log that they are not built and leave every state alone, until
// the issues that build those flows fill them in.
#include "match/ImitorGameManager.h"
#include "match/ImitorUIManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::match {

using engine::text::Format;

namespace {
void NotYetBuilt(engine::Device& device, std::string_view what) {
  device.log().Warning(Format("{0}{1} is not built yet.", ImitorGameManager::kLogTag, what));
}
}  // namespace

// Ticket gate: asking and answering -----------------------------------------------------------

bool ImitorGameManager::BeginTicketValidationServer() {
  if (!IsServer() || !core()) return false;
  ticketValidationInProgress = true;
  ticketValidationClients.clear();
  ticketValidationResponses.clear();
  ticketValidationFailed.clear();
  for (net::ClientId id : core()->ConnectedIds()) ticketValidationClients.insert(id);
  if (static_cast<std::int32_t>(ticketValidationClients.size()) < minimumPlayersToStart) {
    ticketValidationInProgress = false;
    return false;
  }
  RequestTicketValidationClientRpc();
  return true;
}

void ImitorGameManager::OnRequestTicketValidation() {
  auto* profile = profile::PlayerDataManager::Instance();
  ReportTicketValidationServerRpc(profile != nullptr && profile->HasTicket());
}

void ImitorGameManager::OnReportTicketValidation(bool hasTicket, net::ClientId sender) {
  if (!IsServer() || !ticketValidationClients.count(sender)) return;
  ticketValidationResponses.insert(sender);
  if (!hasTicket) {
    ticketValidationFailed.insert(sender);
    device().log().Warning(Format("{0}Client {1} does not have a ticket.", kLogTag, sender));
  }
}

void ImitorGameManager::OnConsumeGameTicket() {
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile) {
    device().log().Error(std::string(kLogTag) + "PlayerDataManager.Instance is null while consuming the game ticket.");
    return;
  }
  if (!profile->TrySpendTickets(1)) device().log().Error(std::string(kLogTag) + "Failed to consume the game ticket.");
}

void ImitorGameManager::OnShowNotEnoughTickets() {
  if (auto* hud = FindHud()) hud->ShowNoTicketsPopup(ImitorUIManager::kNoTicketsText);
}

// Match start: NOT YET BUILT (the gate routine, the lock and the start of the match loop) -----

bool ImitorGameManager::CanLocalPlayerStartGame() const { return false; }
void ImitorGameManager::StartGame() { NotYetBuilt(device(), "StartGame"); }
void ImitorGameManager::TryStartGame() { NotYetBuilt(device(), "TryStartGame"); }

// Rounds: built in ImitorGameManagerRounds.cpp.

// Restart, exit and return ----------------------------------------------------------------------

void ImitorGameManager::OnShowRestarting() {
  if (auto* hud = FindHud()) hud->ShowRestartingStatus();
}

void ImitorGameManager::OnResetGame() { OnClearRound(); }

// NOT YET BUILT: the restart routine, the exit and the leave for the menu.
void ImitorGameManager::OnRequestRestart(net::ClientId sender) {
  // Only the host's own client may ask, so a remote request never restarts anything.
  if (!IsServer() || sender != net::kHostClientId) return;
  RestartGame();
}
void ImitorGameManager::RestartGame() { NotYetBuilt(device(), "RestartGame"); }
void ImitorGameManager::ExitGame() { NotYetBuilt(device(), "ExitGame"); }
void ImitorGameManager::OnReturnEveryoneToMainMenu() {
  if (auto* hud = FindHud()) hud->ShowReturningToMainMenuStatus();
  NotYetBuilt(device(), "ReturnEveryoneToMainMenuClientRpc");
}

}  // namespace hummbox::match
