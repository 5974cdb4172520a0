// ImitorGameState: the match state the host replicates, and its names for log lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hummbox::match {

enum class ImitorGameState : std::int32_t {
  Lobby = 0,
  RoundStart = 1,
  PlaySound = 2,
  Recording = 3,
  Voting = 4,
  RoundScore = 5,
  FinalScore = 6,
  HostMenu = 7,  // defined for the wire; no flow enters it
};

// "Lobby", "RoundStart", ...; the number itself for a value outside the enumeration.
std::string ToString(ImitorGameState state);

}  // namespace hummbox::match
