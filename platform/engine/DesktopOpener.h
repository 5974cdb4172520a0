// DesktopOpener: hands a web address to the desktop's opener (xdg-open) as one argument of its
// own — never through a shell — and reaps it on a thread of its own, so the frame never waits.
// Only http and https addresses without control characters are handed on; anything else is
// refused with a warning, so a setting cannot smuggle in an option or a local file.
//
//   app.SetUrlOpener([&log](const std::string& url) { engine::OpenWithDesktop(url, log); });
//
// Needs: POSIX (posix_spawnp, waitpid).
#pragma once

#include <string>
#include <string_view>

namespace hummbox::engine {

class Log;

// True for an http or https address of printable characters (no spaces or control characters).
bool IsOpenableUrl(std::string_view url);
// Starts the opener for `url`; false (with a warning) when refused or the opener cannot start.
bool OpenWithDesktop(const std::string& url, Log& log);

}  // namespace hummbox::engine
