#include "platform/net/NetCore.h"

#include "platform/net/NetObject.h"

namespace hummbox::net {

struct NetCore::Impl {};

NetCore::NetCore(engine::Device& device) : impl_(std::make_unique<Impl>()), device_(device), scenes_(*this) {}
NetCore::~NetCore() = default;
NetCore* NetCore::Instance() {
  auto* d = engine::Device::CurrentOrNull();
  return d ? d->FindService<NetCore>() : nullptr;
}
NetCore& NetCore::Install(engine::Device& device) {
  if (auto* c = device.FindService<NetCore>()) return *c;
  return device.AddService<NetCore>(device);
}
bool NetCore::StartHost(std::shared_ptr<Transport>) { return false; }
bool NetCore::StartClient(std::shared_ptr<Transport>) { return false; }
void NetCore::Shutdown(bool) {}
PeerInfo* NetCore::Peer(ClientId id) {
  auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : &it->second;
}
void NetCore::Disconnect(ClientId, std::string) {}
double NetCore::ServerTime() const { return 0; }
NetObject* NetCore::FindSpawned(std::uint64_t) const { return nullptr; }
std::vector<NetObject*> NetCore::SpawnedObjects() const { return {}; }

}  // namespace hummbox::net
