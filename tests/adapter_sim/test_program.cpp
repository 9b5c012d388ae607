// The zelk-adapter-sim program: what it prints, its options, and its end on a signal.
#include "HostEnd.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk::adapter_sim::test {
namespace {

// The program started with its standard output and error on pipes.
class Program {
  public:
    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), ZELK_ADAPTER_SIM);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::array<int, 2> out{};
        std::array<int, 2> err{};
        EXPECT_EQ(::pipe(out.data()), 0);
        EXPECT_EQ(::pipe(err.data()), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // The first line of its standard output, without the line feed.
    std::string firstLine() { return line(out_); }
    std::string errorLine() { return line(err_); }

    // Sends `signal` (none: lets it end by itself) and gives the exit status, -1 for another
    // end.
    int end(int signal = 0) {
        if (signal != 0) {
            ::kill(pid_, signal);
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    static std::string line(int fd) {
        std::string text;
        char c = 0;
        pollfd watched{fd, POLLIN, 0};
        while (::poll(&watched, 1, 5000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') {
            text += c;
        }
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

const std::string kVersion = "zelk-adapter-sim version 1.0 (++ protocol)\r\n";

TEST(Program, ServesTcpOnLoopbackUntilSigterm) {
    Program program({"--tcp", "0", "--latency", "16"});
    const std::string where = program.firstLine();
    ASSERT_TRUE(where.starts_with("127.0.0.1:")) << where;
    HostEnd host = HostEnd::connectTcp(static_cast<std::uint16_t>(std::stoi(where.substr(10))));
    host.send("++ver\n");
    EXPECT_EQ(host.receive(kVersion.size()), kVersion);
    EXPECT_EQ(program.end(SIGTERM), 0);
}

TEST(Program, ModelsTheFirmwareAndCountsItsFlashWrites) {
    Program program({"--tcp", "0", "--firmware", "prologix", "--restart-ms", "200"});
    const std::string where = program.firstLine();
    HostEnd host = HostEnd::connectTcp(static_cast<std::uint16_t>(std::stoi(where.substr(10))));
    host.send("++ver\n"); // lost: the board is starting
    EXPECT_EQ(host.receive(1, std::chrono::milliseconds(300)), "");
    const std::string version = "Prologix GPIB-USB Controller version 6.107\r\n";
    host.send("++addr 7\n++eos 3\n++ver\n");
    EXPECT_EQ(host.receive(version.size()), version);
    EXPECT_EQ(program.end(SIGTERM), 0);
    EXPECT_EQ(program.errorLine(), "zelk-adapter-sim: flash writes: 2");
}

TEST(Program, ServesAPseudoTerminalBehindItsLinkUntilSigint) {
    const std::string link = (std::filesystem::path(::testing::TempDir()) /
                              ("zelk-program-" + std::to_string(::getpid())))
                                 .string();
    Program program({"--pty", "--link", link});
    const std::string device = program.firstLine();
    EXPECT_TRUE(device.starts_with("/dev/pts/")) << device;
    EXPECT_EQ(std::filesystem::read_symlink(link), device);
    HostEnd host = HostEnd::openDevice(link);
    host.send("++ver\r\n");
    EXPECT_EQ(host.receive(kVersion.size()), kVersion);
    EXPECT_EQ(program.end(SIGINT), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(Program, ABadCommandLineIsOneLineOnStderrAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases{
        {"--latency", "x"}, {"--latency", "-1"}, {"--tcp", "70000"},  {"--tcp", "1", "--pty"},
        {"extra"},          {"--bogus"},         {"--firmware", "x"}, {"--restart-ms", "-5"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        Program program(args);
        EXPECT_TRUE(program.errorLine().starts_with("zelk-adapter-sim: "));
        EXPECT_EQ(program.errorLine(), "") << "one line only";
        EXPECT_EQ(program.firstLine(), "");
        EXPECT_EQ(program.end(), 2);
    }
}

} // namespace
} // namespace zelk::adapter_sim::test
