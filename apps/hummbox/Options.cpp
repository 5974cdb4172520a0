/*
 * Turns the command line into an Options value in two passes: CLI11 collects the raw text for each
 * table row, then each row that was given converts its text and sets its field. Rows, CLI11
 * options and raw values share one index, which ties the three lists together. Checks on a single
 * value sit in the rows, while checks across options follow in ParseOptions. Usage builds its text
 * from the same description, so help and parser stay in step.
 */
#include "apps/hummbox/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace hummbox::app {

namespace {

struct Option {
  const char* name;
  const char* value;  // the value's placeholder, or null for a switch
  const char* help;
  // Takes the value (empty for a switch); false when it is not acceptable.
  std::function<bool(Options&, const std::string&)> apply;
};

// Accepts text only when strtol consumes all of it and the result lies within min and max, both
// included: for 2 to 4, "3" passes, "3x" stops at the x and "5" is out of range. The empty case
// needs its own check, since strtol would return 0 with end on the terminator, which passes where
// 0 is allowed. `out` may be changed even when the result is false.
bool ToLong(const std::string& s, long min, long max, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return end && *end == '\0' && out >= min && out <= max;
}

// Converts through a local long, so `out` keeps its old value when the text is refused. The cast
// loses nothing as long as callers pass limits that fit an int.
bool ToInt(const std::string& s, long min, long max, int& out) {
  long v = 0;
  if (!ToLong(s, min, max, v)) return false;
  out = static_cast<int>(v);
  return true;
}

// "WIDTHxHEIGHT", each side 200 to 8192 pixels.
bool ToSize(const std::string& s, Options& o) {
  // "720x1280" splits at the first x into 720 and 1280; a capital X is not found and the text is
  // refused. A bad height leaves the width already set, which has no effect because ParseOptions
  // then returns no options.
  auto x = s.find('x');
  return x != std::string::npos && ToInt(s.substr(0, x), 200, 8192, o.width) &&
         ToInt(s.substr(x + 1), 200, 8192, o.height);
}

// Built on the first call and unchanged afterwards, so an index means the same row in Describe and
// in ParseOptions. A switch returns the true it has just assigned, and the text options return
// false for an empty string.
const std::vector<Option>& Table() {
  static const std::vector<Option> table = {
      {"--players", "N",
       "2 to 4 players in the party: on this machine, or the ones --host waits for (default 4; --host: 2)",
       [](Options& o, const std::string& v) { return ToInt(v, 2, 4, o.players); }},
      {"--bots", "N",
       "0 to 3 bots on this machine beside you (default: the party's other players; none with --host or --join)",
       [](Options& o, const std::string& v) { return ToInt(v, 0, 3, o.bots); }},
      {"--quick-play", nullptr, "quick play: join an open public room of the same build, or open one",
       [](Options& o, const std::string&) { return o.quickPlay = true; }},
      {"--host", nullptr, "create a room on the --server, print its code, start once --players are in",
       [](Options& o, const std::string&) { return o.host = true; }},
      {"--join", "CODE", "join the room with this code on the --server",
       [](Options& o, const std::string& v) { return !(o.join = v).empty(); }},
      {"--seed", "N", "what the bots' votes follow: the same seed gives the same board (default 7)",
       [](Options& o, const std::string& v) {
         // The seed's range goes up to 4294967295, more than the int that ToInt writes can hold.
         long n = 0;
         if (!ToLong(v, 0, 0xFFFFFFFFL, n)) return false;
         o.seed = static_cast<std::uint32_t>(n);
         return true;
       }},
      {"--rounds", "N", "rounds of the match (default: the game's own)",
       [](Options& o, const std::string& v) { return ToInt(v, 1, 99, o.rounds); }},
      {"--headless", nullptr, "no window, no sound card; every player is a bot, at machine speed",
       [](Options& o, const std::string&) { return o.headless = true; }},
      {"--fast", nullptr, "run the clock as fast as the machine can",
       [](Options& o, const std::string&) { return o.fast = true; }},
      {"--frames", "N", "stop after N frames (default: when the match is over, or the window closes)",
       [](Options& o, const std::string& v) { return ToLong(v, 0, 1L << 40, o.frames); }},
      {"--screenshot", "FILE", "write what the player's screen shows, as PNG, when the run ends",
       [](Options& o, const std::string& v) { return !(o.screenshot = v).empty(); }},
      {"--tour", "DIR", "write a PNG of every screen of the match into DIR as it first appears",
       [](Options& o, const std::string& v) { return !(o.tour = v).empty(); }},
      {"--size", "WxH", "the screen size in pixels (default 540x960, a portrait phone)",
       [](Options& o, const std::string& v) { return ToSize(v, o); }},
      {"--server", "URL", "use that shared hummbox-server (default: the backend inside the game)",
       [](Options& o, const std::string& v) { return !(o.server = v).empty(); }},
      {"--ca-file", "FILE", "trust this PEM certificate for the --server's HTTPS (a LAN server's own)",
       [](Options& o, const std::string& v) { return !(o.caFile = v).empty(); }},
      {"--data", "DIR",
       "write everything the run keeps in DIR (sign-in, the backend's data, sound cache, settings), so your profile "
       "is there next run (default with a window: the user's data folder; headless: a temporary folder, removed at "
       "exit)",
       [](Options& o, const std::string& v) { return !(o.data = v).empty(); }},
      {"--name", "NAME", "set your profile's name",
       [](Options& o, const std::string& v) { return !(o.name = v).empty(); }},
      {"--help", nullptr, "this text", [](Options& o, const std::string&) { return o.help = true; }},
      {"--touch", nullptr, "a touch screen: an on-screen keyboard (0.4 of the screen) rises under a focused text field",
       [](Options& o, const std::string&) { return o.touch = true; }},
  };
  return table;
}

// The table as CLI11 reads it: one option per row, the text of each given value kept in `values`.
std::vector<CLI::Option*> Describe(CLI::App& app, std::vector<std::string>& values) {
  app.name("hummbox");
  app.set_help_flag();  // --help is a row of the table
  app.get_formatter()->column_width(20);
  // The vector gets its final size before the loop because add_option binds to a reference to
  // values[i]; growing it later would leave CLI11 writing to freed memory. The caller must keep it
  // alive through parsing for the same reason.
  values.assign(Table().size(), std::string());
  std::vector<CLI::Option*> options;
  for (std::size_t i = 0; i < Table().size(); ++i) {
    const Option& row = Table()[i];
    // A switch has nothing bound to it, so its entry in `values` stays empty and only its count
    // shows that it was given.
    CLI::Option* option = row.value ? app.add_option(row.name, values[i], row.help)->type_name(row.value)
                                    : app.add_flag(row.name, row.help);
    // As on most command lines, an option given twice takes its last value.
    options.push_back(option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  }
  return options;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  CLI::App app;
  std::vector<std::string> values;
  std::vector<CLI::Option*> options = Describe(app, values);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  Options o;
  for (std::size_t i = 0; i < options.size(); ++i) {
    // Skipping options that were not given leaves their fields at the defaults set in Options.
    if (options[i]->count() == 0) continue;
    if (!Table()[i].apply(o, values[i])) {
      if (error) *error = std::string("bad value for ") + Table()[i].name + ": " + values[i];
      return std::nullopt;
    }
  }
  // Help is answered before the checks across options, so it works even beside options that clash.
  // A bad value has already been refused above.
  if (o.help) return o;
  int roomModes = (o.host ? 1 : 0) + (o.join.empty() ? 0 : 1) + (o.quickPlay ? 1 : 0);
  if (roomModes > 1) {
    if (error) *error = "--host, --join and --quick-play do not go together";
    return std::nullopt;
  }
  if ((o.host || !o.join.empty()) && o.server.empty()) {
    if (error) *error = std::string(o.host ? "--host" : "--join") + " needs --server URL, the server the players share";
    return std::nullopt;
  }
  // The count is you plus your bots. With --bots 0 alone it is 1, too few for a local party, while
  // --join alone also gives 1 and passes because the others come through the room.
  if (LocalDevices(o) < 1 || LocalDevices(o) > 4 || (roomModes == 0 && LocalDevices(o) < 2)) {
    if (error) *error = "a party on this machine needs 1 to 3 bots (--bots) beside you";
    return std::nullopt;
  }
  return o;
}

// An explicit --bots decides first, even when it is 0, since -1 marks it as not given. Otherwise
// --host or --join gives 1 whatever --players says, --players 3 gives 3, and an empty command line
// gives 4.
int LocalDevices(const Options& o) {
  if (o.bots >= 0) return 1 + o.bots;
  if (o.host || !o.join.empty()) return 1;
  return o.players > 0 ? o.players : 4;
}

// The result is at least the number of devices on this machine: --players 2 with --bots 3 gives 4,
// not 2. --host alone gives 2 and --join alone gives 1.
int PlayersToWaitFor(const Options& o) {
  if (o.players > 0) return std::max(o.players, LocalDevices(o));
  return o.host ? std::max(2, LocalDevices(o)) : LocalDevices(o);
}

std::string Usage() {
  CLI::App app;
  std::vector<std::string> values;
  Describe(app, values);
  return app.help();
}

}  // namespace hummbox::app
