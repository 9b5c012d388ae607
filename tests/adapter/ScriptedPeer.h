#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelk::test {

// The far end of a real transport, played by a thread: it reads the host's lines, answers those
// the script knows, and hangs up when it meets the line it is told to hang up on. It serves a
// pseudo-terminal's master side, or each connection a loopback listening socket accepts.
class ScriptedPeer {
  public:
    // Serves the master side of a new pseudo-terminal, reached through a symbolic link at
    // `link`.
    static ScriptedPeer onPseudoTerminal(const std::string& link);
    // Serves the connections to a socket listening on 127.0.0.1 at a free port.
    static ScriptedPeer onLoopback();

    ScriptedPeer(ScriptedPeer&& other) noexcept;
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(ScriptedPeer&&) = delete;
    ~ScriptedPeer();

    // The link to the slave device, or the port listened on.
    [[nodiscard]] std::string path() const { return path_; }
    [[nodiscard]] int port() const { return port_; }

    // Starts serving; the script is fixed from here on.
    void start();
    // The lines received so far, each without its LF.
    [[nodiscard]] std::vector<std::string> lines();

    // Line without its LF -> what is sent back.
    std::map<std::string, std::string> answers{{"++ver", "Adapter 1.0\r\n"}};
    std::string hangUpOn; // the line at which the peer closes its end

  private:
    ScriptedPeer(int fd, bool listening);
    void run();
    // Serves one connection until it ends or the peer hangs up; true when it hung up.
    bool serve(int fd);
    void hangUp();

    int fd_;
    bool listening_;
    std::string path_;
    std::string link_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

} // namespace zelk::test
