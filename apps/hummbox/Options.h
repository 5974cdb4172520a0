// Options: the command line of the game. Each option is one row of the table in Options.cpp,
// so a new one is a field here and a row there.
//
// Needs: nothing.
#pragma once

#include <optional>
#include <string>

namespace hummbox::app {

struct Options {
  int players = 4;                // 2 to 4 players in the local party
  int rounds = 0;                 // rounds of the match; 0: the game's own
  bool headless = false;          // no window, no sound card; every player is a bot
  bool fast = false;              // the clock as fast as the machine can
  long frames = 0;                // stop after this many frames; 0: when the match ends
  std::string screenshot;         // PNG of the player's screen when the run ends
  std::string tour;               // folder for a PNG of every screen of the match
  int width = 540, height = 960;  // the screen (window) size in pixels
  std::string server;             // a shared hummbox-server's URL; empty: the backend inside the game
  std::string data;               // keeps your sign-in here; empty: the user's data folder with a window
  std::string name;               // your profile's name; empty: as stored
  bool touch = false;             // a touch screen: an on-screen keyboard rises under a focused text field
};

// The options, or none (with the reason in `error`) for a command line that does not parse.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);
// The usage text, one line per option.
std::string Usage();

}  // namespace hummbox::app
