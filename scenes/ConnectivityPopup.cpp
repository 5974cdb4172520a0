/*
 * Builds a pop-up with a message and a Retry button on its own canvas and hands them to an
 * InternetConnectionManager on that canvas. Without a configured check address nothing is created.
 */
#include "scenes/ConnectivityPopup.h"

#include "platform/overlays/OverlayWidgets.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/Canvas.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"

namespace hummbox::scenes {

namespace {
// Over the menus and the game, under the store's and the system's own dialogs.
constexpr int kSortingOrder = 900;
}  // namespace

multiplayer::InternetConnectionManager* BuildConnectivityMonitor(engine::Device& device) {
  // Checked before anything is built, so no empty canvas is left behind; callers must expect none.
  if (settings::ReadString(settings::ServiceSettings::Of(device).Section("connectivity"), "checkUrl").empty())
    return nullptr;
  engine::GameObject* canvas = overlays::MakeOverlayCanvas(device, "InternetConnection", kSortingOrder);
  engine::GameObject* box = nullptr;
  engine::GameObject* popup = Dialog(canvas, "OfflinePopup", "No connection", box, {880, 620});
  // The monitor sits on the canvas rather than on the pop-up, so hiding the pop-up leaves the
  // monitor's own object active.
  auto* monitor = canvas->AddComponent<multiplayer::InternetConnectionManager>();
  monitor->m_OfflinePopup = popup;
  monitor->m_MessageText = Wrapped(box, "Message", "", 44, kInk, kCenter, {0, 40}, {780, 220});
  monitor->m_RetryButton = FeltButton(box, "RetryButton", "Retry", kBlue, kBottom, {0, 60}, {440, 140});
  return monitor;
}

}  // namespace hummbox::scenes
