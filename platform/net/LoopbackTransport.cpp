#include "platform/net/LoopbackTransport.h"

namespace hummbox::net {

struct LoopbackHub::Link {};

std::shared_ptr<LoopbackHub> LoopbackHub::Create() { return std::shared_ptr<LoopbackHub>(new LoopbackHub()); }
std::shared_ptr<LoopbackTransport> LoopbackHub::CreateTransport(engine::Device& device) {
  return std::make_shared<LoopbackTransport>(shared_from_this(), device);
}
void LoopbackHub::InjectToHost(PeerHandle, std::vector<std::uint8_t>) {}
PeerHandle LoopbackHub::HostSideHandle(const LoopbackTransport&) const { return 0; }
void LoopbackHub::Drop(LoopbackTransport&, std::string) {}
void LoopbackHub::DropHost(std::string) {}
void LoopbackHub::Deliver(LoopbackTransport&, TransportEvent) {}
void LoopbackHub::Unlink(Link&, const std::string&, const std::string&, bool, bool) {}

LoopbackTransport::LoopbackTransport(std::shared_ptr<LoopbackHub> hub, engine::Device& device)
    : hub_(std::move(hub)), device_(device) {}
LoopbackTransport::~LoopbackTransport() = default;
bool LoopbackTransport::StartServer() { return false; }
bool LoopbackTransport::StartClient() { return false; }
void LoopbackTransport::Send(PeerHandle, std::vector<std::uint8_t>) {}
bool LoopbackTransport::Poll(TransportEvent&) { return false; }
void LoopbackTransport::DisconnectPeer(PeerHandle) {}
void LoopbackTransport::BeginShutdown(bool) {}
bool LoopbackTransport::ShutdownFinished() { return true; }

}  // namespace hummbox::net
