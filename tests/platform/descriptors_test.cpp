/*
 * Checks how reads and writes on raw descriptors wait, fail and end, using real pipes, a device
 * file, a directory and a pseudo-terminal. writeAll gives 0 or an errno value; readSome gives a
 * byte count, 0 at the end of input or a negated errno value; readFailure turns a failed read into
 * an exit status.
 */
#include "platform/descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/pseudo_terminal.h"

namespace quirdal {
namespace {

using namespace std::chrono_literals;

// Owns both ends. -1 marks an end that is closed or was never opened, so the destructor does not
// close a number that another descriptor has since been given.
struct Pipe {
    Pipe() {
        if (pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void closeEnd(int end) {
        close(fds[end]);
        fds[end] = -1;
    }
    int fds[2];
};

// The other end's process may make the shared file non-blocking: the writer then waits for
// a slow reader instead of dropping what does not fit.
TEST(WriteAll, WaitsOnANonBlockingPipeUntilAllIsTaken) {
    Pipe pipe;
    fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
    std::string text;
    // A mebibyte is far more than a pipe holds by default, so the writer meets a full pipe while
    // the reader sleeps. The running numbers make lost or repeated bytes show.
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += std::to_string(i) + '\n';
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(100ms);
        char bytes[4096];
        for (ssize_t n; (n = read(pipe.fds[0], bytes, sizeof bytes)) > 0;)
            received.append(bytes, static_cast<std::size_t>(n));
    });
    EXPECT_EQ(writeAll(pipe.fds[1], text), 0);
    // The reader stops at the end of input, which comes once the write end is closed; join would
    // otherwise wait for ever.
    pipe.closeEnd(1);
    reader.join();
    EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes";
}

TEST(WriteAll, GivesTheCauseOfAFailure) {
    // Without this, writing to a pipe that has no reader would end the process with SIGPIPE
    // instead of giving EPIPE.
    ignoreBrokenPipeSignal();
    Pipe pipe;
    pipe.closeEnd(0);
    EXPECT_EQ(writeAll(pipe.fds[1], "x"), EPIPE);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(writeAll(full, "x"), ENOSPC);
    close(full);
    EXPECT_EQ(writeAll(pipe.fds[0], "x"), EBADF) << "a closed descriptor";
}

TEST(ReadSome, WaitsOnANonBlockingPipeForTheAnswer) {
    Pipe pipe;
    fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK);
    std::thread writer([&] {
        std::this_thread::sleep_for(100ms);
        [[maybe_unused]] const ssize_t n = write(pipe.fds[1], "S\n", 2);
    });
    char bytes[16];
    EXPECT_EQ(readSome(pipe.fds[0], bytes, sizeof bytes), 2);
    writer.join();
    pipe.closeEnd(1);
    EXPECT_EQ(readSome(pipe.fds[0], bytes, sizeof bytes), 0) << "end of input";
    const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(readSome(directory, bytes, sizeof bytes), -EISDIR);
    close(directory);
}

// A read that fails on a terminal whose line has gone is the hangup, not a failure.
TEST(HungUp, OnlyATerminalWhoseLineIsGone) {
    testing::PseudoTerminal terminal;
    ASSERT_GE(terminal.fd(), 0);
    EXPECT_FALSE(hungUp(terminal.fd()));
    Pipe pipe;
    EXPECT_FALSE(hungUp(pipe.fds[0])) << "no terminal at all";
    EXPECT_EQ(readFailure(pipe.fds[0], EIO).status, 1);
    terminal.hangUp();
    EXPECT_TRUE(hungUp(terminal.fd()));
    const ForcedEnd line = readFailure(terminal.fd(), EIO);
    // 128 + 1, the status a shell reports for a process ended by SIGHUP. The same EIO on a pipe
    // gives the ordinary 1.
    EXPECT_EQ(line.status, 129);
    EXPECT_EQ(line.message, "");
}

}  // namespace
}  // namespace quirdal
