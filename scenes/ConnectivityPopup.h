// ConnectivityPopup: the connectivity monitor with its offline pop-up, on a canvas of its own
// above the game's screens and kept across scene loads. Built only when the device's
// "connectivity" settings name a probe address ("checkUrl"): a device that has none (tests, a
// plain-HTTP backend) is not watched rather than shown as offline for good.
//
// Needs: multiplayer (InternetConnectionManager), platform/settings, platform/overlays, scenes/ScreenKit.
#pragma once

#include "multiplayer/InternetConnectionManager.h"
#include "platform/engine/Device.h"

namespace hummbox::scenes {

// The monitor, or none when no probe address is set.
multiplayer::InternetConnectionManager* BuildConnectivityMonitor(engine::Device& device);

}  // namespace hummbox::scenes
