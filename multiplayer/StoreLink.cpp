/*
 * Gets the invite's link by asking the current device's store for its app-details web address.
 */
#include "multiplayer/StoreLink.h"

#include "platform/engine/Device.h"
#include "platform/store/Store.h"

namespace hummbox::multiplayer {

std::string StoreLink::GetApplicationURL() {
  return store::Store::Of(engine::Device::Current()).AppDetailsWebUrl();
}

}  // namespace hummbox::multiplayer
