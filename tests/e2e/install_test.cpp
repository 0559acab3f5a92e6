// Installs the build tree into a temporary prefix and plays the instructions from there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so a missing file shows
// up in the comparison or search made on the text.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held; the temporary stream is flushed and closed at the end of the
// statement, so the bytes are there for a child started next.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit by itself
    std::string output;
};

// Runs argv in directory `where`, stdin from `input`, stdout and stderr into one file; a
// program still running after 60 seconds is killed.
Outcome run(const std::vector<std::string>& argv, const fs::path& where, const std::string& input) {
    // The input goes through a file instead of a pipe, so the program meets end of file after the
    // last answer and the parent never has to feed it while waiting.
    const fs::path in = where / ".stdin";
    const fs::path out = fs::temp_directory_path() / ("quirdal-run-" + std::to_string(getpid()));
    writeFile(in, input);
    const pid_t child = fork();
    if (child == 0) {
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both files are opened before the directory changes, and a failed setup ends as status
        // 126, apart from the 127 of a failed exec. _exit skips the exit handlers and stream
        // buffers inherited from the test process.
        if (inFd < 0 || outFd < 0 || chdir(where.c_str()) != 0) _exit(126);
        dup2(inFd, STDIN_FILENO);
        // Both streams share one open file and so one write position: messages land after the
        // transcript written so far instead of over it.
        dup2(outFd, STDOUT_FILENO);
        dup2(outFd, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer to end the list. It searches no PATH, so argv[0] has to be a
        // path to the program.
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Outcome result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // WNOHANG returns 0 while the child still runs, so the loop polls every 10 ms until it ends or
    // the deadline passes.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child. Its status is then a signal, not an exit, which leaves
            // result.status at -1.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.output = readFile(out);
    fs::remove(in);
    fs::remove(out);
    return result;
}

class InstalledGame : public testing::Test {
  protected:
    // Installs once for the whole suite, and the tests share the resulting tree. A failed install
    // is only stored here; each test asserts on its status first.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "quirdal-install-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the path is copied into root_ only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = new fs::path(pattern);
        install_ = new Outcome(run({QUIRDAL_CMAKE_COMMAND, "--install", QUIRDAL_BUILD_DIR,
                                    "--prefix", (*root_ / "prefix").string()},
                                   *root_, ""));
    }
    static void TearDownTestSuite() {
        // root_ stays null when no temporary directory could be made, and then there is nothing to
        // remove.
        if (!root_) return;
        std::error_code ignored;
        fs::remove_all(*root_, ignored);
        delete root_;
        delete install_;
    }

    static fs::path prefix() { return *root_ / "prefix"; }
    // Joining with an absolute path would discard the prefix, so the configured install
    // directories must be relative.
    static fs::path program() { return prefix() / QUIRDAL_INSTALL_BINDIR / "quirdal"; }
    static fs::path instructions() {
        return prefix() / QUIRDAL_INSTALL_DATADIR / "quirdal" / "QUIRDAL.HOW";
    }
    static fs::path manPage() { return prefix() / QUIRDAL_INSTALL_MANDIR / "man6" / "quirdal.6"; }

    static fs::path* root_;
    static Outcome* install_;
};

fs::path* InstalledGame::root_ = nullptr;
Outcome* InstalledGame::install_ = nullptr;

TEST_F(InstalledGame, PutsProgramInstructionsAndManPageUnderThePrefix) {
    ASSERT_EQ(install_->status, 0) << install_->output;
    EXPECT_TRUE(fs::is_regular_file(program()));
    EXPECT_NE(fs::status(program()).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(readFile(instructions()), readFile(fs::path(QUIRDAL_SOURCE_DATADIR) / "QUIRDAL.HOW"));
    const std::string page = readFile(manPage());
    // Searching backwards from position 0 can match only at the very start of the page.
    EXPECT_EQ(page.rfind(".TH QUIRDAL 6 ", 0), 0u) << "a section 6 page";
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH COMMANDS",
                                ".SH FILES", ".SH EXIT STATUS"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
}

TEST_F(InstalledGame, ShowsItsOwnInstructionsFromAnotherDirectory) {
    ASSERT_EQ(install_->status, 0) << install_->output;
    // A first line of our own proves that this copy, and no other, is the one shown.
    const std::string text = "Marker line of the temporary install\n" + readFile(instructions());
    // This changes the shared installed copy, so the comparison with the source file in the test
    // above has to come first.
    writeFile(instructions(), text);
    const std::vector<std::string> lines = quirdal::testing::linesOf(text);
    ASSERT_GT(lines.size(), 20u) << "the file fills more than one page";
    const fs::path elsewhere = *root_ / "elsewhere";
    fs::create_directory(elsewhere);

    // The key, "y", Enter at every full page and at the closing question, skill A, command E.
    const std::size_t pages = lines.size() / 20;
    // With 45 lines, 45 / 20 gives 2 page questions, and one more Enter answers the closing
    // question: 3 newlines between the "y" and the skill.
    const std::string script = "ky\n" + std::string(pages + 1, '\n') + "a\nE\n";
    const Outcome game = run({program().string()}, elsewhere, script);
    ASSERT_EQ(game.status, 0) << game.output;

    std::size_t at = game.output.find("Do you want the game instructions displayed (y/n) ? y\n");
    ASSERT_NE(at, std::string::npos) << game.output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Searching on from the end of the previous match requires the lines in file order, so a
        // repeated line cannot be satisfied by its earlier copy.
        at = game.output.find(lines[i] + "\n", at);
        ASSERT_NE(at, std::string::npos) << "line " << i + 1 << ": " << lines[i];
        at += lines[i].size() + 1;
        if ((i + 1) % 20 == 0) {
            const std::string pageQuestion =
                "\nEnter to continue, anything else to end instructions ? \n";
            ASSERT_EQ(game.output.compare(at, pageQuestion.size(), pageQuestion), 0)
                << "page question after line " << i + 1;
            at += pageQuestion.size();
        }
    }
    // The page question above already ended the last page when the file fills it exactly.
    const std::string closing = "\nPush a key to continue the game...? \n";
    EXPECT_EQ(game.output.compare(at, closing.size(), closing), 0) << game.output.substr(at, 200);
    EXPECT_NE(game.output.find("Skill? (B/A/E) ? a\n", at), std::string::npos);
    EXPECT_NE(game.output.find("***Goodbye Captain***", at), std::string::npos);
}

}  // namespace
