// An answer line of any length passes through the real program in pieces: echoed whole,
// refused as too long, and never held in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// The game never prints a tilde, so every one in the transcript is the answer's echo.
constexpr char echoed = '~';
const std::string refusedAgain =
    "Recommencer depuis le d\xC3\xA9"
    "but\nCommand? ";

// The transcript with each run of the echo (its characters and the line ends among them)
// replaced by one mark, and the echo itself checked as it goes by: every character in
// order, each row full to column 80 before the next begins.
class EchoCollapser {
  public:
    void take(std::string_view bytes) {
        for (char byte : bytes) {
            if (inEcho_ && (byte == echoed || byte == '\n')) {
                echoRow(byte);
                continue;
            }
            if (byte == echoed) {
                inEcho_ = true;
                column_ = collapsed_.size() - (collapsed_.rfind('\n') + 1);
                collapsed_ += "<echo>";
                echoRow(byte);
                continue;
            }
            inEcho_ = false;
            collapsed_ += byte;
        }
    }
    const std::string& collapsed() const { return collapsed_; }
    std::size_t count() const { return count_; }
    bool wrapsAtColumn80() const { return wrapsRight_; }

  private:
    void echoRow(char byte) {
        if (byte == '\n') {
            shortRow_ = shortRow_ || column_ != 80;
            column_ = 0;
            return;
        }
        if (column_ == 80 || shortRow_) wrapsRight_ = false;
        ++column_;
        ++count_;
    }

    std::string collapsed_;
    bool inEcho_ = false;
    std::size_t column_ = 0;
    bool shortRow_ = false;
    std::size_t count_ = 0;
    bool wrapsRight_ = true;
};

struct LongRun {
    int status = -1;
    EchoCollapser transcript;
    long peakKilobytes = -1;
};

// The program's own high-water mark of resident memory, from /proc while it still runs.
// (A child's getrusage would count the test's own pages as well: Linux takes the peak of the
// image it replaced at exec into the child's.)
long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Plays to the command prompt, answers it with `length` tildes on one line, and once the
// answer is refused and the prompt asked again, takes the program's peak and ends the game.
LongRun answerAtLength(std::size_t length) {
    std::signal(SIGPIPE, SIG_IGN);
    LongRun run;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = startProgram(in[0], out[1], err[1]);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::thread feeder([fd = in[1], length] {
        std::string piece = "kn\na\n";
        for (std::size_t left = length; left > 0;) {
            const std::size_t n = std::min<std::size_t>(left, 1 << 16);
            piece.append(n, echoed);
            left -= n;
            if (left == 0) piece += '\n';
            if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return;
            piece.clear();
        }
    });
    PlainRun rest;
    collectOutput(out[0], err[0], rest, Seconds(120), [&](std::string& output) {
        run.transcript.take(output);
        output.clear();
        const std::string& seen = run.transcript.collapsed();
        if (in[1] >= 0 && seen.size() >= refusedAgain.size() &&
            seen.compare(seen.size() - refusedAgain.size(), refusedAgain.size(), refusedAgain) ==
                0) {
            feeder.join();
            run.peakKilobytes = peakKilobytes(pid);
            [[maybe_unused]] const ssize_t n = write(in[1], "E\n", 2);
            close(in[1]);
            in[1] = -1;
        }
        return true;
    });
    if (feeder.joinable()) feeder.join();
    if (in[1] >= 0) close(in[1]);
    run.status = waitProgram(pid, Seconds(10));
    return run;
}

TEST(LongAnswer, PassesThroughInPiecesAndIsRefusedAsTooLong) {
    // Under the sanitizers the program is many times slower and its memory is theirs.
    const std::size_t length = sanitized ? 3'000'000 : 200'000'000;
    const LongRun cut = answerAtLength(300);
    const LongRun whole = answerAtLength(length);
    ASSERT_EQ(cut.status, 0);
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(cut.transcript.count(), 300u);
    EXPECT_EQ(whole.transcript.count(), length);
    EXPECT_TRUE(whole.transcript.wrapsAtColumn80());
    EXPECT_NE(cut.transcript.collapsed().find("Command? <echo>" + refusedAgain + "E\n"),
              std::string::npos);
    EXPECT_TRUE(whole.transcript.collapsed() == cut.transcript.collapsed())
        << "the transcripts differ apart from the echo";
    if (sanitized) return;
    ASSERT_GT(cut.peakKilobytes, 0);
    EXPECT_LT(whole.peakKilobytes, 4096);
    EXPECT_LE(whole.peakKilobytes, cut.peakKilobytes + 512);
}

}  // namespace
}  // namespace quirdal::testing
