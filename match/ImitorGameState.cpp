/*
 * Turns a match state into its log text through a name table that must keep the order of the
 * enumeration's values, Lobby at 0 to HostMenu at 7.
 */
#include "match/ImitorGameState.h"

#include <array>

#include "platform/engine/EnumNames.h"

namespace hummbox::match {

std::string ToString(ImitorGameState state) {
  static constexpr std::array<std::string_view, 8> kNames = {"Lobby",  "RoundStart", "PlaySound",  "Recording",
                                                             "Voting", "RoundScore", "FinalScore", "HostMenu"};
  return engine::NameOf(kNames, state);
}

}  // namespace hummbox::match
