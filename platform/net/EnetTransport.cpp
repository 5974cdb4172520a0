#include "platform/net/EnetTransport.h"

namespace hummbox::net {

struct EnetTransport::Io {};

void EnetConfig::Validate() const {}
EnetTransport::EnetTransport(EnetConfig config) : config_(std::move(config)) {}
EnetTransport::~EnetTransport() = default;
bool EnetTransport::StartServer() { return false; }
bool EnetTransport::StartClient() { return false; }
void EnetTransport::Send(PeerHandle, std::vector<std::uint8_t>) {}
bool EnetTransport::Poll(TransportEvent&) { return false; }
void EnetTransport::DisconnectPeer(PeerHandle) {}
void EnetTransport::BeginShutdown(bool) {}
bool EnetTransport::ShutdownFinished() { return true; }

}  // namespace hummbox::net
