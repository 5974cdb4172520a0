// StoreLink: the store's app-details web link for this application, as an invite carries it:
// the store's HTTPS address (the "store" settings' "webHost") with "/store/apps/details?id="
// and the application identifier.
//
// Needs: platform/store (Store), platform/engine (the current device).
#pragma once

#include <string>

namespace hummbox::multiplayer {

class StoreLink {
 public:
  // On the current device.
  static std::string GetApplicationURL();
};

}  // namespace hummbox::multiplayer
