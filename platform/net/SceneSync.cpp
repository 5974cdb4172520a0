/*
 * Checks a scene load request and records it as pending; nothing loads here.
 */
#include "platform/net/SceneSync.h"

#include "platform/net/NetCore.h"

namespace hummbox::net {

SceneLoadStatus SceneSync::LoadForAll(const std::string& name, LoadMode mode) {
  if (!core_.IsRunning()) return SceneLoadStatus::NotRunning;
  if (!core_.IsServer()) return SceneLoadStatus::NotServer;
  if (!core_.Config().sceneSync) return SceneLoadStatus::Disabled;
  // The test answer comes after the running, server and config checks, so their refusals win.
  if (hooks.answer) return *hooks.answer;
  if (mode != LoadMode::Single) return SceneLoadStatus::ModeUnsupported;
  if (!core_.device().scenes().IsInBuild(name)) return SceneLoadStatus::UnknownScene;
  // A non-empty pendingScene_ doubles as the busy flag.
  if (!pendingScene_.empty()) return SceneLoadStatus::Busy;
  pendingScene_ = name;
  pendingMode_ = mode;
  return SceneLoadStatus::Started;
}

}  // namespace hummbox::net
