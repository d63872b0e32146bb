// A sound server that has frozen: it listens on a Unix socket, takes every connection and never answers. Prints
// "connected" for each connection it takes, so that a case knows a client is waiting on it. Ends on SIGTERM.
// Usage: frozen_server SOCKET-PATH
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frozen_server SOCKET-PATH\n");
    return 2;
  }
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof Address.sun_path) {
    std::fprintf(stderr, "frozen_server: socket path too long: %s\n", argv[1]);
    return 2;
  }
  std::strcpy(Address.sun_path, argv[1]);
  const int Listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
      listen(Listener, 16) != 0) {
    std::perror("frozen_server");
    return 1;
  }
  // Held open and never read: the client's greeting waits in the socket's buffer, unanswered.
  std::vector<int> Taken;
  for (;;) {
    const int Client = accept(Listener, nullptr, nullptr);
    if (Client < 0) continue;
    Taken.push_back(Client);
    std::printf("connected\n");
    std::fflush(stdout);
  }
}
