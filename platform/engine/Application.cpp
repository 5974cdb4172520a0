/*
 * Remembers and logs each URL before passing it to the opener, so both happen even when no opener
 * is set.
 */
#include "platform/engine/Application.h"

#include "platform/engine/Log.h"

namespace hummbox::engine {

Application::Application(std::string identifier, std::filesystem::path dataPath, Log& log)
    : identifier_(std::move(identifier)), dataPath_(std::move(dataPath)), log_(log) {}

void Application::OpenURL(const std::string& url) {
  lastUrl_ = url;
  log_.Info("[Application] Open URL: " + url);
  if (opener_) opener_(url);
}

}  // namespace hummbox::engine
