// The program's standard streams failing in every way they can: each row is a way to fail,
// the status the program ends with, what it says on stderr, and what reached the reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

constexpr auto aWhile = std::chrono::milliseconds(500);

// Enough scans that the transcript fills any pipe many times over.
std::string longVoyage() {
    std::string script = "kn\na\n";
    for (int i = 0; i < 400; ++i)
        script += "S\n";
    return script + "E\n";
}

enum class In {
    Voyage,           // the long voyage through a pipe
    Endless,          // the voyage's start, then scans for ever
    LateNonBlocking,  // the voyage, a while late, through a pipe set non-blocking
    Closed,
    Directory,
    HangingUpTerminal,  // a terminal whose line hangs up once the title waits for its key
};
enum class Out {
    Pipe,
    SlowNonBlocking,  // a pipe set non-blocking, read only after a while
    GoneAfter100,     // a reader that takes 100 bytes and goes
    GoneAtOnce,       // a pipe whose reader has gone before the program starts
    DiskFull,         // /dev/full
    FileOf100Bytes,   // a file the program may not grow past 100 bytes (`ulimit -f`)
    Closed,
};
enum class Reached { Nothing, Whole, First100Bytes, TitleOnly };

struct Row {
    const char* name;
    In in;
    Out out;
    int status;
    std::string err;
    Reached reached;
    const char* argument = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Writes the answers into a pipe from a thread until they are all given or the program has
// gone, then closes it.
class Feeder {
  public:
    Feeder(int fd, In in) : fd_(fd) {
        if (fd_ < 0) return;
        thread_ = std::thread([this, in] {
            if (in == In::LateNonBlocking) std::this_thread::sleep_for(aWhile);
            if (in == In::Endless) {
                std::string scans;
                for (int i = 0; i < 2048; ++i)
                    scans += "S\n";
                if (give("kn\na\n"))
                    while (give(scans)) {
                    }
            } else {
                give(longVoyage());
            }
            close(fd_);
        });
    }
    ~Feeder() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    // False once the program no longer reads.
    bool give(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (!(n < 0 && errno == EINTR)) {
                return false;
            }
        }
        return true;
    }

    int fd_;
    std::thread thread_;
};

// One standard stream: the program's end, and the test's (-1 where there is none); or a
// file, read once the program has ended.
struct Stream {
    int program = -1;
    int test = -1;
    std::string file;
};

// A pipe: `programReads` gives the program its read end and the test its write end.
Stream pipeStream(bool programReads) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    return programReads ? Stream{fds[0], fds[1], {}} : Stream{fds[1], fds[0], {}};
}

// Standard input; the test's end is the feeder's pipe, or the far end of the terminal.
Stream inputFor(In in) {
    Stream stream;
    switch (in) {
        case In::Voyage:
        case In::Endless:
            return pipeStream(true);
        case In::LateNonBlocking:
            stream = pipeStream(true);
            fcntl(stream.program, F_SETFL, O_NONBLOCK);
            break;
        case In::Closed:
            break;
        case In::Directory:
            stream.program = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            break;
        case In::HangingUpTerminal:
            if (openpty(&stream.test, &stream.program, nullptr, nullptr, nullptr) != 0) return {};
            fcntl(stream.test, F_SETFD, FD_CLOEXEC);
            break;
    }
    return stream;
}

// Standard output; the test's end is the reader's.
Stream outputFor(Out out) {
    Stream stream;
    switch (out) {
        case Out::Pipe:
        case Out::GoneAfter100:
            return pipeStream(false);
        case Out::SlowNonBlocking:
            stream = pipeStream(false);
            fcntl(stream.program, F_SETFL, O_NONBLOCK);
            break;
        case Out::GoneAtOnce:
            stream = pipeStream(false);
            close(stream.test);
            stream.test = -1;
            break;
        case Out::DiskFull:
            stream.program = open("/dev/full", O_WRONLY | O_CLOEXEC);
            break;
        case Out::FileOf100Bytes:
            stream.file = privateDirectory("transcript") + "/voyage.txt";
            stream.program = open(stream.file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            break;
        case Out::Closed:
            break;
    }
    return stream;
}

PlainRun run(const Row& row) {
    std::signal(SIGPIPE, SIG_IGN);  // the feeder notices the program gone as EPIPE
    const Stream input = inputFor(row.in);
    const Stream output = outputFor(row.out);
    const bool terminal = row.in == In::HangingUpTerminal;
    int master = terminal ? input.test : -1;
    const int feed = terminal ? -1 : input.test;
    const int in = input.program, out = output.program, reader = output.test;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return {};

    ProgramSetup setup;
    if (row.argument != nullptr) setup.arguments.emplace_back(row.argument);
    if (row.out == Out::FileOf100Bytes) setup.fileSizeLimit = 100;
    const pid_t pid = startProgram(in, out, err[1], setup);
    for (int fd : {in, out, err[1]})
        if (fd >= 0) close(fd);
    Feeder feeder(feed, row.in);
    if (row.out == Out::SlowNonBlocking) std::this_thread::sleep_for(aWhile);
    PlainRun run;
    collectOutput(reader, err[0], run, Seconds(30), [&](std::string& out) {
        if (master >= 0 && out.find("Push a key to start") != std::string::npos) {
            close(master);  // the title waits for its key: the line hangs up
            master = -1;
        }
        if (row.out != Out::GoneAfter100 || out.size() < 100) return true;
        out.resize(100);
        return false;
    });
    if (master >= 0) close(master);
    run.status = waitProgram(pid, Seconds(10));
    if (!output.file.empty()) {
        std::ifstream written(output.file, std::ios::binary);
        run.out.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    }
    return run;
}

// What reaches the reader of each kind, worked out from ordinary runs: the long voyage
// through plain pipes, and input that ends at the title's key wait (the title, then the
// farewell, which no failure may say).
std::string expected(Reached reached) {
    switch (reached) {
        case Reached::Nothing:
            return "";
        case Reached::Whole:
            return runPlain(longVoyage()).out;
        case Reached::First100Bytes:
            return runPlain(longVoyage()).out.substr(0, 100);
        case Reached::TitleOnly: {
            const std::string title = runPlain("").out;
            return title.substr(0, title.find("***Goodbye Captain***"));
        }
    }
    return "";
}

// What the program says on stderr.
const std::string transcriptFull =
    "quirdal: cannot write the transcript: No space left on device\n";
const std::string transcriptTooLarge = "quirdal: cannot write the transcript: File too large\n";
const std::string transcriptClosed = "quirdal: cannot write the transcript: Bad file descriptor\n";
const std::string answersClosed = "quirdal: cannot read the answers: Bad file descriptor\n";
const std::string answersDirectory = "quirdal: cannot read the answers: Is a directory\n";
const std::string helpFull = "quirdal: cannot write the help: No space left on device\n";
const std::string versionFull = "quirdal: cannot write the version: No space left on device\n";
constexpr int killedBySigpipe = 128 + SIGPIPE;

class DescriptorEnding : public ::testing::TestWithParam<Row> {};

TEST_P(DescriptorEnding, EndsAsTheTableSays) {
    const Row& row = GetParam();
    const PlainRun outcome = run(row);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.err);
    const std::string reached = expected(row.reached);
    EXPECT_EQ(outcome.out.size(), reached.size());
    EXPECT_TRUE(outcome.out == reached) << "what reached the reader differs";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DescriptorEnding,
    ::testing::Values(
        Row{"DiskFull", In::Voyage, Out::DiskFull, 1, transcriptFull, Reached::Nothing},
        Row{"DiskFullAndEndlessAnswers", In::Endless, Out::DiskFull, 1, transcriptFull,
            Reached::Nothing},
        // The size limit is a failed write too, not the signal (SIGXFSZ) it would send.
        Row{"FileSizeLimit", In::Voyage, Out::FileOf100Bytes, 1, transcriptTooLarge,
            Reached::First100Bytes},
        Row{"OutputClosed", In::Voyage, Out::Closed, 1, transcriptClosed, Reached::Nothing},
        // A reader gone ends the program as it ends a filter: killed by SIGPIPE, quietly.
        Row{"ReaderGoneAfter100Bytes", In::Endless, Out::GoneAfter100, killedBySigpipe, "",
            Reached::First100Bytes},
        Row{"ReaderGoneAtOnce", In::Voyage, Out::GoneAtOnce, killedBySigpipe, "", Reached::Nothing},
        Row{"SlowNonBlockingReader", In::Voyage, Out::SlowNonBlocking, 0, "", Reached::Whole},
        Row{"LateAnswersOnNonBlockingInput", In::LateNonBlocking, Out::Pipe, 0, "", Reached::Whole},
        Row{"InputClosed", In::Closed, Out::Pipe, 1, answersClosed, Reached::TitleOnly},
        Row{"InputADirectory", In::Directory, Out::Pipe, 1, answersDirectory, Reached::TitleOnly},
        // Answers typed on a terminal while the transcript goes to a pipe.
        Row{"AnswersFromATerminalThatHangsUp", In::HangingUpTerminal, Out::Pipe, 129, "",
            Reached::TitleOnly},
        Row{"HelpToAFullDisk", In::Voyage, Out::DiskFull, 1, helpFull, Reached::Nothing, "--help"},
        Row{"VersionToAFullDisk", In::Voyage, Out::DiskFull, 1, versionFull, Reached::Nothing,
            "--version"},
        Row{"VersionToAReaderGone", In::Voyage, Out::GoneAtOnce, killedBySigpipe, "",
            Reached::Nothing, "--version"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirdal::testing
