// RelayLoad: many 4-player rooms moving one round of takes at once through one relay of the
// rooms' service in this process, on real sealed loopback links: every member uploads its take
// in the game's 24000-byte chunks on the bulk lane, the host sends its own and hands every chunk
// it receives to all members at once, as the game's host does. A round is done in a room when
// each member holds the four takes, byte for byte. The first member of every room but the last
// may sit behind an impairing proxy of its own (slow readers). For the relay's tests and its capacity benchmark.
//
// Needs: server/relay, server/rooms, platform/sessions (RelayTransport), tests/support/net.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tests/support/net/ImpairingProxy.h"

namespace hummbox::testing {

struct RelayLoadSetup {
  std::size_t rooms = 4;
  std::size_t takeBytes = 240'000;
  double limitSeconds = 30;              // the round gives up after this
  std::optional<Impairment> slowReader;  // the path of each room's first member, the last room's excepted
};

struct RelayLoadResult {
  bool started = false;              // every room's links were admitted and seated
  std::vector<double> roundSeconds;  // per room, from its start until every member held everything (-1: never)
  double slowReaderSeconds = -1;     // when the last slow reader held everything (-1: not all did)
  int corruptChunks = 0;             // chunks whose bytes were not what their owner sent
  int linksLost = 0;                 // links that ended during the round
};

RelayLoadResult RunRelayLoad(const RelayLoadSetup& setup);

}  // namespace hummbox::testing
