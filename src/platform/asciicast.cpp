#include "platform/asciicast.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/cp437.h"
#include "console/input_rules.h"
#include "journal/journal_format.h"
#include "platform/descriptors.h"
#include "platform/speaker.h"

namespace quirdal {

namespace {

// Written out once this much is held.
constexpr std::size_t heldEvents = 64 << 10;

std::string failureText(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + printable(path) + ": " + std::strerror(error);
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

CastFile CastFile::create(const std::string& path, std::time_t started, int width, int height) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) throw JournalError(failureText("cannot create", path, errno));
    CastFile file(fd, path);
    file.pending_ = "{\"version\": 2, \"width\": " + std::to_string(width) +
                    ", \"height\": " + std::to_string(height) +
                    ", \"timestamp\": " + std::to_string(static_cast<long long>(started)) +
                    ", \"title\": " + jsonString("quirdal voyage " + journalTime(started)) + "}\n";
    return file;
}

CastFile::CastFile(CastFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      pending_(std::move(other.pending_)) {}

CastFile::~CastFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

void CastFile::event(double seconds, char kind, std::string_view text) {
    char time[32];
    std::snprintf(time, sizeof time, "[%.6f, \"%c\", ", seconds, kind);
    pending_ += time;
    pending_ += jsonString(text);
    pending_ += "]\n";
    if (pending_.size() >= heldEvents) writeOut();
}

void CastFile::output(double seconds, std::string_view bytes) {
    event(seconds, 'o', bytes);
}

void CastFile::marker(double seconds, std::string_view label) {
    event(seconds, 'm', label);
}

void CastFile::writeOut() {
    if (const int error = writeAll(fd_, pending_))
        throw JournalError(failureText("cannot write", path_, error));
    pending_.clear();
}

void CastFile::close() {
    writeOut();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        ::unlink(path_.c_str());
        throw JournalError(failureText("cannot write", path_, errno));
    }
}

CastRecorder::CastRecorder(TerminalSession& session, CastFile& file, long idleCap)
    : TerminalOutput(session), file_(file), idleCap_(idleCap) {}

void CastRecorder::write(const std::string& frame) {
    file_.output(milliseconds_ / 1000, frame);
}

void CastRecorder::tone(int, int ticks) {
    milliseconds_ += ticks * 1000 / speakerTicksPerSecond;
}

void CastRecorder::pause(int milliseconds) {
    milliseconds_ += milliseconds;
}

ReplayPace::Control CastRecorder::wait(int milliseconds) {
    milliseconds_ += milliseconds;
    return Control::Go;
}

long CastRecorder::capped(long milliseconds) const {
    return idleCap_ > 0 ? std::min(milliseconds, idleCap_) : milliseconds;
}

// The answer typed in the time it took, its keystrokes no slower than a watchable replay's,
// what is left of that time spent before it.
ReplayPace::Typing CastRecorder::typing(const JournalEvent& answer) {
    if (!answer.waited) return {static_cast<int>(capped(beatMilliseconds)), keystrokeMilliseconds};
    const long waited = *answer.waited;
    const auto length = static_cast<long>(answer.text.size());
    const long keystroke =
        length > 0 ? std::min<long>(keystrokeMilliseconds, waited / (length + 1)) : 0;
    return {static_cast<int>(capped(waited - length * keystroke)), static_cast<int>(keystroke)};
}

long CastRecorder::titleMilliseconds(long polls) {
    return capped(polls * keyPollMilliseconds);
}

void CastRecorder::answering(const ReplayPosition& at, const JournalEvent& answer) {
    if (at.command == commands_) return;
    commands_ = at.command;
    file_.marker(milliseconds_ / 1000,
                 std::to_string(at.command) + ": " + cp437ToUtf8(answer.text));
    drawAgain();
}

void CastRecorder::finish() {
    const auto [row, col] = cursor();
    write("\x1b[0m\x1b[r\x1b[" + std::to_string(row) + ';' + std::to_string(col) + "H\x1b[?25h");
}

}  // namespace quirdal
