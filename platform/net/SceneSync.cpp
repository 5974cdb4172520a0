#include "platform/net/SceneSync.h"

#include "platform/net/NetCore.h"

namespace hummbox::net {

SceneLoadStatus SceneSync::LoadForAll(const std::string&, LoadMode) { return SceneLoadStatus::NotRunning; }

}  // namespace hummbox::net
