// EnetSocketShim: ENet's own datagram send and receive, with a seal slipped in. ENet calls
// enet_socket_send and enet_socket_receive for every datagram it moves; this program defines
// both, so ENet's calls come here: a socket handed to SealSocket has what ENet sends sealed and
// what it receives opened by its SealedSocket, in the one system call ENet makes anyway, and
// every other socket goes straight to the library's own functions.
//
// A datagram too large for the buffer it is read into is dropped here rather than reported to
// ENet, which would take it for a failed socket.
#pragma once

#include <enet/enet.h>

namespace hummbox::net {

class SealedSocket;

// True when ENet's calls reach this program's functions (the executable overrides the
// library's). Without it nothing can be sealed, and SealSocket refuses.
bool SocketShimActive();

// From now on `socket`'s datagrams go through `seal` (on the thread that services its host).
// False when the shim is not active.
bool SealSocket(ENetSocket socket, SealedSocket& seal);
// `socket` is plain again (before it is closed, so a new socket with its number is not sealed).
void UnsealSocket(ENetSocket socket);

}  // namespace hummbox::net
