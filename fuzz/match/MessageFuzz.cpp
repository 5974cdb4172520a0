// Feeds arbitrary arguments to the game's own message handlers on a running local party of two
// devices: at the host, the messages client 1 may send (take chunk headers and chunks, names and
// skins, votes, ticket answers, recording reports) to the match controller, the voting manager
// and client 1's player object; at client 1, what the host sends (round messages, relayed
// chunks, replicated values and lists such as the score list). The first byte picks the side,
// the second the message among that side's, the rest are its encoded arguments. Nothing may
// crash, hang or leak; bad arguments only end the sender's connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/NetBehaviour.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"
#include "tests/support/GameParty.h"

using namespace hummbox;

namespace {

std::unique_ptr<testing::GameParty> party;

testing::GameParty& Party() {
  if (party && party->core(1).IsConnected() && party->player(0, 1) && party->player(1, 1)) return *party;
  party.reset();
  party = std::make_unique<testing::GameParty>(2);
  party->StartWithPlayers();
  party->UseReferenceSounds({1, 1});
  return *party;
}

struct Target {
  net::NetBehaviour* behaviour;
  const net::NetSlot* slot;
};

std::vector<Target> Targets(std::vector<net::NetBehaviour*> on, bool toHost) {
  std::vector<Target> out;
  for (net::NetBehaviour* b : on)
    if (b)
      for (const net::NetSlot* s : b->slots()) {
        bool fits = toHost ? s->kind() == net::SlotKind::ServerRpc
                           : s->kind() == net::SlotKind::ClientRpc || s->kind() == net::SlotKind::Value ||
                                 s->kind() == net::SlotKind::List;
        if (fits) out.push_back({b, s});
      }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  testing::GameParty& p = Party();
  bool toHost = (data[0] & 1) == 0;
  std::size_t device = toHost ? 0 : 1;
  std::vector<net::NetBehaviour*> on{p.controller(device), p.voting(device), p.player(device, 1)};
  std::vector<Target> targets = Targets(on, toHost);
  if (targets.empty()) return 0;
  const Target& t = targets[data[1] % targets.size()];
  net::ByteWriter args;
  args.WriteRaw(std::span(data + 2, size - 2));
  if (toHost) {
    p.InjectServerRpc(1, *t.behaviour, *t.slot, args);
  } else {
    net::NetObject* object = t.behaviour->netObject();
    const auto& behaviours = object->Behaviours();
    auto index = std::find(behaviours.begin(), behaviours.end(), t.behaviour) - behaviours.begin();
    net::ByteWriter body;
    body.WriteVarU64(object->NetworkObjectId());
    body.WriteVarU64(static_cast<std::uint64_t>(index));
    body.WriteVarU64(t.slot->index());
    body.WriteRaw(args.data());
    net::ByteWriter frame;
    auto type = t.slot->kind() == net::SlotKind::ClientRpc ? net::protocol::Msg::ClientRpc : net::protocol::Msg::Change;
    net::protocol::AppendMessage(frame, type, body.data());
    p.hub().InjectToClient(p.transport(1), frame.Take());
  }
  p.Frames(2);
  return 0;
}
