#include "platform/net/EnetSocketShim.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/net/SealedSocket.h"

namespace hummbox::net {
namespace {

using SendFn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using ReceiveFn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);

// The library's definitions, the next ones after this program's.
template <typename Fn>
Fn Next(const char* name) {
  static_assert(sizeof(Fn) == sizeof(void*));
  void* symbol = dlsym(RTLD_NEXT, name);
  Fn fn = nullptr;
  __builtin_memcpy(&fn, &symbol, sizeof fn);
  return fn;
}

SendFn LibrarySend() {
  static const SendFn fn = Next<SendFn>("enet_socket_send");
  return fn;
}

ReceiveFn LibraryReceive() {
  static const ReceiveFn fn = Next<ReceiveFn>("enet_socket_receive");
  return fn;
}

// Every datagram looks its socket up, from every I/O thread at once: sockets numbered below
// kTable are found without a lock; the rest (a process with that many open files) in a map.
constexpr ENetSocket kTable = 1 << 14;
std::array<std::atomic<SealedSocket*>, kTable> sealedTable{};
std::mutex sealedMutex;
std::unordered_map<ENetSocket, SealedSocket*> sealedSockets;  // kTable and above
std::atomic<std::size_t> sealedCount{0};                      // in the map: lets the rest skip the lock

SealedSocket* SealOf(ENetSocket socket) {
  if (socket >= 0 && socket < kTable)
    return sealedTable[static_cast<std::size_t>(socket)].load(std::memory_order_acquire);
  if (sealedCount.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(sealedMutex);
  auto it = sealedSockets.find(socket);
  return it == sealedSockets.end() ? nullptr : it->second;
}

}  // namespace

bool SocketShimActive() {
  void* found = dlsym(RTLD_DEFAULT, "enet_socket_send");
  return found == reinterpret_cast<void*>(&::enet_socket_send) && LibrarySend() && LibraryReceive();
}

bool SealSocket(ENetSocket socket, SealedSocket& seal) {
  if (!SocketShimActive()) return false;
  if (socket >= 0 && socket < kTable) {
    sealedTable[static_cast<std::size_t>(socket)].store(&seal, std::memory_order_release);
    return true;
  }
  std::lock_guard lock(sealedMutex);
  if (sealedSockets.insert_or_assign(socket, &seal).second) ++sealedCount;
  return true;
}

void UnsealSocket(ENetSocket socket) {
  if (socket >= 0 && socket < kTable) {
    sealedTable[static_cast<std::size_t>(socket)].store(nullptr, std::memory_order_release);
    return;
  }
  std::lock_guard lock(sealedMutex);
  if (sealedSockets.erase(socket) > 0) --sealedCount;
}

}  // namespace hummbox::net

// ENet's calls for every datagram (declared in enet.h; see EnetSocketShim.h).
int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
  if (hummbox::net::SealedSocket* seal = hummbox::net::SealOf(socket)) return seal->Send(*address, buffers, count);
  return hummbox::net::LibrarySend()(socket, address, buffers, count);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t count) {
  if (hummbox::net::SealedSocket* seal = hummbox::net::SealOf(socket)) return seal->Receive(*address, buffers, count);
  return hummbox::net::LibraryReceive()(socket, address, buffers, count);
}
