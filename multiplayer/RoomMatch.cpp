/*
 * Keeps the current match as a component handle in a device service and casts it to RoomMatch at
 * each lookup.
 */
#include "multiplayer/RoomMatch.h"

#include "platform/engine/Device.h"

namespace hummbox::multiplayer {

namespace {

struct Registration : engine::Service {
  engine::Handle<engine::Component> match;
};

}  // namespace

RoomMatch* RoomMatch::Current() {
  engine::Device* device = engine::Device::CurrentOrNull();
  auto* registration = device ? device->FindService<Registration>() : nullptr;
  // No device, no registration and a match that is gone all give nullptr.
  return registration ? dynamic_cast<RoomMatch*>(registration->match.Get()) : nullptr;
}

void RoomMatch::Register(engine::Component& match) {
  match.device().GetOrAddService<Registration>().match = &match;
}

void RoomMatch::Unregister(const engine::Component& match) {
  auto* registration = match.device().FindService<Registration>();
  // If a new match registered before the old one unregisters, the new one stays; an empty handle
  // is simply reset.
  if (registration && (registration->match.Get() == &match || !registration->match)) registration->match = nullptr;
}

}  // namespace hummbox::multiplayer
