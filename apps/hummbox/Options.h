// Options: the command line of the game. Each option is one row of the table in Options.cpp,
// so a new one is a field here and a row there.
//
// Needs: CLI11, which reads the table and writes the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hummbox::app {

struct Options {
  int players = 0;                // players in the party: 2 to 4; 0: 4 for a local party, 2 for --host
  int bots = -1;                  // bots on this machine beside you, 0 to 3; -1: players - 1 (none with --host/--join)
  bool quickPlay = false;         // quick play instead of a private room
  bool host = false;              // create a room on --server, print its code, start when the players are in
  std::string join;               // join the room with this code on --server
  std::uint32_t seed = 7;         // what the bots' votes follow (the same seed gives the same board)
  int rounds = 0;                 // rounds of the match; 0: the game's own
  bool headless = false;          // no window, no sound card; every player is a bot
  bool fast = false;              // the clock as fast as the machine can
  long frames = 0;                // stop after this many frames; 0: when the match ends
  std::string screenshot;         // PNG of the player's screen when the run ends
  std::string tour;               // folder for a PNG of every screen of the match
  int width = 540, height = 960;  // the screen (window) size in pixels
  std::string server;             // a shared hummbox-server's URL; empty: the backend inside the game
  std::string caFile;             // trust this PEM certificate for an HTTPS --server (a LAN server's own)
  std::string data;               // everything the run writes; empty: the user's folder (window) or a temp one
  std::string name;               // your profile's name; empty: as stored
  bool help = false;              // print the options and stop
  bool touch = false;             // a touch screen: an on-screen keyboard rises under a focused text field
};

// The options, or none (with the reason in `error`) for a command line that does not parse.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);
// The usage text, one line per option.
std::string Usage();
// Devices on this machine (you and your bots), and the players the room waits for.
int LocalDevices(const Options& o);
int PlayersToWaitFor(const Options& o);

}  // namespace hummbox::app
