#include "journal/recording_input.h"

#include <algorithm>
#include <ctime>

#include "console/console.h"
#include "console/input_rules.h"
#include "journal/voyage_check.h"

namespace quirdal {

namespace {

// The host as a typing device sees it: the line as shown while it is typed, and how long it
// grew on the way. A line beyond any answer's length is kept only in part: its journal then
// does not replay, but memory stays bounded however long the line.
class TypingHost final : public LineEditorHost {
  public:
    explicit TypingHost(LineEditorHost& host) : host_(host) {}
    void echo(unsigned char ch) override {
        host_.echo(ch);
        if (length_ == shown_.size() && shown_.size() < longestKept)
            shown_ += static_cast<char>(ch);
        reach_ = std::max(reach_, ++length_);
    }
    void eraseLast() override {
        host_.eraseLast();
        if (length_ == 0) return;
        if (length_ == shown_.size()) shown_.pop_back();
        --length_;
    }
    void ringBell() override { host_.ringBell(); }
    void redrawScreen() override { host_.redrawScreen(); }
    void flushOutput() override { host_.flushOutput(); }
    const Console* console() const override { return host_.console(); }
    const std::string& shown() const { return shown_; }
    std::size_t reach() const { return reach_; }

    static constexpr std::size_t longestKept = 65536;

  private:
    LineEditorHost& host_;
    std::string shown_;
    std::size_t length_ = 0;
    std::size_t reach_ = 0;
};

std::uint32_t checkOf(const LineEditorHost& host) {
    const Console* io = host.console();
    return io ? voyageCheck(*io) : 0;
}

// The prompt the cursor stands after, read off the screen as the player sees it.
JournalEvent::Question questionAsked(const LineEditorHost& host) {
    const Console* io = host.console();
    if (!io) return JournalEvent::Question::Other;
    const Screen& screen = io->screen();
    const std::string asked = screen.rowText(screen.row()).substr(0, screen.col() - 1);
    if (asked == "Command? ") return JournalEvent::Question::Command;
    if (asked == "Skill? (B/A/E) ? ") return JournalEvent::Question::Skill;
    return JournalEvent::Question::Other;
}

}  // namespace

KeyPoll JournalRecorder::pollKey(LineEditorHost& host) {
    const KeyPoll poll = live_ ? live_->pollKey(host) : KeyPoll::End;
    if (poll == KeyPoll::None) {
        ++emptyPolls_;
    } else if (poll == KeyPoll::Key) {
        JournalEvent key;
        key.kind = JournalEvent::Kind::Key;
        key.polls = emptyPolls_;
        key.check = checkOf(host);
        key.time = std::time(nullptr);
        writer_.append(eventLine(key));
        emptyPolls_ = 0;
    }
    return poll;
}

std::optional<std::string> JournalRecorder::readLine(LineEditorHost& host) {
    JournalEvent answer;
    answer.kind = JournalEvent::Kind::Answer;
    answer.check = checkOf(host);
    answer.question = questionAsked(host);
    TypingHost typing(host);
    std::optional<std::string> line = live_ ? live_->readLine(typing) : std::nullopt;
    if (line) {
        // What the player saw typed: the echo of a device that shows the line as it comes
        // (the line editor, or a stream's whole line however long), otherwise the line the
        // console then shows.
        answer.text = live_->echoesWhileTyping() ? typing.shown() : removeControlCharacters(*line);
        answer.reach = std::max(typing.reach(), answer.text.size());
        answer.check = answerCheck(answer.check, answer.text, answer.reach);
        writer_.append(eventLine(answer));
    }
    return line;
}

void JournalRecorder::missionEnded(const MissionOutcome& outcome) {
    JournalEvent event;
    event.kind = JournalEvent::Kind::Outcome;
    event.outcome = outcome;
    writer_.append(eventLine(event));
    if (live_) live_->missionEnded(outcome);
}

}  // namespace quirdal
