// Application: facts and requests about the running app on one device: its identifier, its
// persistent data folder, opening a URL, frame rate and screen sleep, quitting.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace hummbox::engine {

class Log;

class Application {
 public:
  Application(std::string identifier, std::filesystem::path dataPath, Log& log);

  const std::string& identifier() const { return identifier_; }
  const std::string& version() const { return version_; }
  void SetVersion(std::string v) { version_ = std::move(v); }
  // The per-device folder whose contents survive restarts.
  const std::filesystem::path& persistentDataPath() const { return dataPath_; }

  // Opens a URL with the desktop's opener when one is set, and logs it either way.
  void OpenURL(const std::string& url);
  const std::string& lastOpenedUrl() const { return lastUrl_; }
  void SetUrlOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

  int targetFrameRate() const { return targetFrameRate_; }  // <= 0 means the default (60)
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  static constexpr int kNeverSleep = -1;
  int sleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(int t) { sleepTimeout_ = t; }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  std::string identifier_;
  std::string version_ = "1.0.0";
  std::filesystem::path dataPath_;
  Log& log_;
  std::function<void(const std::string&)> opener_;
  std::string lastUrl_;
  int targetFrameRate_ = -1;
  int sleepTimeout_ = -2;  // system setting
  bool quitRequested_ = false;
};

}  // namespace hummbox::engine
