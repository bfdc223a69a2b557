#pragma once
// Starts the file_peer helper with posix_spawn and talks to it over two pipes: one
// command line out, one answer line back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

namespace vellum::testing {

class TFilePeer {
 public:
  TFilePeer() {
    ::signal(SIGPIPE, SIG_IGN);  // a killed peer must not take the test with it
    std::string path = PeerPath();
    int toPeer[2], fromPeer[2];
    if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    char* argv[] = {path.data(), nullptr};
    int result = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toPeer[0]);
    ::close(fromPeer[1]);
    out_ = toPeer[1];
    in_ = fromPeer[0];
    if (result != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + path);
    }
  }

  ~TFilePeer() {
    if (pid_ > 0) {
      Send("quit");
      ::close(out_);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    } else {
      ::close(out_);
    }
    ::close(in_);
  }

  TFilePeer(const TFilePeer&) = delete;
  TFilePeer& operator=(const TFilePeer&) = delete;

  // Sends one command and returns the answer line ("" when the peer does not answer
  // within ten seconds or has gone).
  std::string Ask(const std::string& command) {
    Send(command);
    for (;;) {
      std::size_t newline = pending_.find('\n');
      if (newline != std::string::npos) {
        std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        return line;
      }
      pollfd p{in_, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return {};
      char buffer[512];
      ssize_t n = ::read(in_, buffer, sizeof buffer);
      if (n <= 0) return {};
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Ends the peer at once, as a crash would.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  static std::string PeerPath() {
    if (const char* folder = std::getenv("VELLUM_TEST_HELPERS")) {
      std::string path = std::string(folder) + "/file_peer";
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return VELLUM_FILE_PEER;
  }

  void Send(const std::string& command) {
    std::string line = command + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(out_, line.data(), line.size());
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string pending_;
};

}  // namespace vellum::testing
