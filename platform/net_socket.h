// A TCP connection to a serial server, through the system's sockets (POSIX
// sockets or Winsock): what the network port needs and nothing more.  Every
// call ends by its deadline (the monotonic clock of serial.h) and answers
// with a count or one of the COM_ERR_ codes of orn_status.h.
#pragma once

#include <cstdint>
#include <string>

using NetSocket = intptr_t;
inline constexpr NetSocket NET_NO_SOCKET = -1;

// Connects to host:port within timeout_s, trying each address the name
// has; the socket is non-blocking, sends at once (TCP_NODELAY) and gives
// up on a peer that stops acknowledging.  0 with the socket and the time
// the connection took (one round trip), or COM_ERR_NET_HOST (the name is
// not known), COM_ERR_NET_REFUSED (nothing listens there),
// COM_ERR_NET_TIMEOUT (no answer in time), COM_ERR_NET_UNREACHABLE.
int Net_Connect(const std::string &host, int port, double timeout_s, NetSocket &socket, double &round_trip_s);

// Sends count bytes by the deadline: count, or a negative code
// (COM_ERR_GONE when the connection is gone, COM_ERR_WRITE_TIMEOUT).
int Net_Send(NetSocket socket, const uint8_t *bytes, int count, double deadline_s);

// What has arrived, at most count bytes, waiting until deadline_s for the
// first: >0 bytes, 0 none by then, COM_ERR_GONE when the peer closed the
// connection or it broke.
int Net_Receive(NetSocket socket, uint8_t *bytes, int count, double deadline_s);

// Whether the peer has closed the connection (or it broke), without
// taking any data that waits.
bool Net_Closed(NetSocket socket);

void Net_Close(NetSocket socket);
