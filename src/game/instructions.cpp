#include "game/instructions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/input_rules.h"

namespace quirdal {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file counts: a directory of that name cannot be read, and a pipe or a
// device could keep the game waiting forever (it is opened without waiting, to look).
File openReadable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    File file{fdopen(fd, "rb")};
    if (!file) close(fd);
    return file;
}

// "A:" is the working directory, "B:" the game's data directory.
File openInstructions(const Game& g) {
    if (File file = openReadable("QUIRDAL.HOW")) return file;
    if (g.dataDirectory.empty()) return nullptr;
    return openReadable(g.dataDirectory + "/QUIRDAL.HOW");
}

// One line without its line end (a CR before the LF is dropped); false at end of file.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    int c = std::fgetc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line += static_cast<char>(c);
        c = std::fgetc(file);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

void offerInstructions(Game& g) {
    Console& io = g.io;
    io.endLine();
    io.beep();
    io.printText("Do you want the game instructions displayed (y/n) ");
    if (io.textInput(QuestionKind::InstructionsOffer, "") != "y") return;
    File file = openInstructions(g);
    if (!file) {
        io.endLine();
        io.printLine("Instructions not available.");
        return;
    }
    io.clearScreen();
    std::string line;
    for (int count = 1; readLine(file.get(), line); ++count) {
        // A file must not be able to drive the terminal: control bytes are dropped.
        io.printLine(removeControlCharacters(line));
        if (count % 20 != 0) continue;
        io.endLine();
        io.printText("Enter to continue, anything else to end instructions ");
        if (!io.textInput(QuestionKind::InstructionsPage, "").empty()) return;
    }
    io.endLine();
    io.printText("Push a key to continue the game...");
    io.textInput(QuestionKind::PushAKey, "");
}

}  // namespace quirdal
