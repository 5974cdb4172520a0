// LossyMatch: a whole 4-device match of the real game over real sealed UDP through an impairing
// proxy per client (tests/support/net), straight to the host or through the rooms' relay in
// this process, stepped at real time, since ENet runs on it. What a test asserts and the
// benchmark prints: whether it finished, whether every device held every take byte for byte at
// each round's score, the host's "no take" warnings, the likes the host counted (every device
// likes every take it may vote on), and how long after the host each client entered each vote.
//
// Needs: tests/support (GameParty, ImpairingProxy), server/relay and server/rooms.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/net/ImpairingProxy.h"

namespace hummbox::testing {

struct LossyMatchSetup {
  Impairment path;  // each client's path (to the host, or to the relay)
  bool viaRelay = false;
  int rounds = 2;
  float soundSeconds = 1;  // the reference sounds, so the takes, this long
};

struct LossyMatchResult {
  bool started = false, finished = false;
  std::string failure;           // why not, when not
  int checkedRounds = 0;         // rounds whose score every device reached
  int comparedTakes = 0;         // (take, device) pairs compared at the scores
  int mismatchedTakes = 0;       // of those, missing or not byte-exact
  int noTakeWarnings = 0;        // the host's "... has no take this round."
  int likesCounted = 0;          // on the host, over every player
  int likesExpected = 0;         // every device but the performer, every take, every round
  double maxVoteLagSeconds = 0;  // the latest a client entered a vote window after the host
  double matchSeconds = 0;
};

LossyMatchResult RunLossyMatch(const LossyMatchSetup& setup);

}  // namespace hummbox::testing
