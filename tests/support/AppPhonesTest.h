// AppPhonesTest<App>: a test of apps (each an AppPhone with the test's components) on phones of
// one party over one backend, with a temporary home folder the phones share by default. Start
// makes the next phone ("phone0", "phone1", ...); Quit takes a phone off the party, as a closed
// app or a switched-off device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "server/embedded/InstallEmbedded.h"

namespace hummbox::testing {

template <class App>
class AppPhonesTest : public ::testing::Test {
 protected:
  explicit AppPhonesTest(const std::string& homeTag) : home(homeTag) {}

  // A new app, its data in `folder`; `extra` goes to App's constructor after the name.
  template <class... Extra>
  App& Start(const std::filesystem::path& folder, const Extra&... extra) {
    apps.push_back(std::make_unique<App>(party, folder, backend, "phone" + std::to_string(apps.size()), extra...));
    return *apps.back();
  }
  void Quit(App& app) { party.RemoveDevice(*app.device); }

  engine::Party party;
  engine::TempFolder home;
  std::shared_ptr<server::embedded::EmbeddedBackend> backend = std::make_shared<server::embedded::EmbeddedBackend>();
  std::vector<std::unique_ptr<App>> apps;
};

}  // namespace hummbox::testing
