// JoinUnderAttack: how long an honest player takes to join a host on loopback, each device at 60
// frames per second: from the client's start until the host has welcomed it. Measured quiet, and
// while one other address of loopback storms the host's cookie with several sockets and keeps
// connections that idle and come back the moment they are ended (AdmissionAttack).
#pragma once

#include <vector>

namespace hummbox::bench {

// The milliseconds of `joins` joins one after another, each a new client (none: the host did
// not start); a join that does not happen within 10 s counts as 10000.
std::vector<double> JoinMilliseconds(int joins, bool attacked);

}  // namespace hummbox::bench
