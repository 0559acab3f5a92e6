#include "journal/journal_replay.h"

#include <algorithm>

#include "journal/voyage_check.h"

namespace quirdal {

namespace {

std::string_view kindName(JournalEvent::Kind kind) {
    switch (kind) {
        case JournalEvent::Kind::Key:
            return "a key";
        case JournalEvent::Kind::Answer:
            return "an answer";
        case JournalEvent::Kind::Outcome:
            break;
    }
    return "a mission's end";
}

[[noreturn]] void diverge(const JournalEvent& event, const std::string& why) {
    throw JournalDiverged("line " + std::to_string(event.line) + ": " + why);
}

}  // namespace

JournalReplay::JournalReplay(const Journal& journal, InputDevice* next,
                             std::function<void(LineEditorHost&)> handOver)
    : journal_(journal), next_(next), handOver_(std::move(handOver)) {}

bool JournalReplay::usedUp(LineEditorHost& host) {
    if (at_ < journal_.events.size() && !stopped_) return false;
    if (!handedOver_) {
        handedOver_ = true;
        if (handOver_) handOver_(host);
    }
    return true;
}

const JournalEvent& JournalReplay::expect(JournalEvent::Kind kind, LineEditorHost& host) {
    const JournalEvent& event = journal_.events[at_];
    if (event.kind != kind) {
        diverge(event, "the game asks for " + std::string(kindName(kind)) +
                           " where the journal holds " + std::string(kindName(event.kind)));
    }
    if (const Console* io = host.console()) {
        std::uint32_t check = voyageCheck(*io);
        if (kind == JournalEvent::Kind::Answer) check = answerCheck(check, event.text, event.reach);
        if (check != event.check)
            diverge(event, "the game stands elsewhere than when the journal was written");
    }
    return event;
}

void JournalReplay::wait(int milliseconds) {
    if (!paced()) return;
    switch (pace_->wait(milliseconds)) {
        case ReplayPace::Control::Go:
            break;
        case ReplayPace::Control::Skip:
            skipped_ = true;
            gate_->close();
            showTheEnd();
            break;
        case ReplayPace::Control::Stop:
            stopped_ = true;
            gate_->close();
            break;
    }
}

KeyPoll JournalReplay::pollKey(LineEditorHost& host) {
    if (usedUp(host)) return next_ ? next_->pollKey(host) : KeyPoll::End;
    const JournalEvent& key = journal_.events[at_];
    if (key.kind == JournalEvent::Kind::Key && pollsGiven_ < key.polls) {
        ++pollsGiven_;
        // The title's number changes as it did, a long wait shown in a couple of seconds.
        const long every = std::max(1L, key.polls * keyPollMilliseconds / longestTitleMilliseconds);
        if (pollsGiven_ % every == 0) wait(keyPollMilliseconds);
        return stopped_ ? KeyPoll::End : KeyPoll::None;
    }
    expect(JournalEvent::Kind::Key, host);
    host_ = &host;
    taken();
    pollsGiven_ = 0;
    return KeyPoll::Key;
}

std::optional<std::string> JournalReplay::readLine(LineEditorHost& host) {
    if (!usedUp(host)) wait(beatMilliseconds);
    if (usedUp(host)) return next_ ? next_->readLine(host) : std::nullopt;
    const JournalEvent& answer = expect(JournalEvent::Kind::Answer, host);
    host_ = &host;
    taken();
    type(answer, host);
    return answer.text;
}

void JournalReplay::taken() {
    ++at_;
    showTheEnd();
}

// A replay skipped to its end shows the screen again from its last event on, whose effect
// then plays out in view. The host is the console's, there for the whole game.
void JournalReplay::showTheEnd() {
    if (at_ < journal_.events.size() || !skipped_ || !host_ || gate_->passing()) return;
    gate_->open();
    host_->redrawScreen();
}

// The answer appears as it did when typed, reaching as far as it reached.
void JournalReplay::type(const JournalEvent& answer, LineEditorHost& host) {
    for (char c : answer.text) {
        host.echo(static_cast<unsigned char>(c));
        if (paced()) {
            host.flushOutput();
            wait(keystrokeMilliseconds);
        }
    }
    for (std::size_t i = answer.text.size(); i < answer.reach; ++i)
        host.echo(' ');
    for (std::size_t i = answer.text.size(); i < answer.reach; ++i)
        host.eraseLast();
}

bool JournalReplay::echoesWhileTyping() const {
    if (handedOver_) return next_ && next_->echoesWhileTyping();
    return true;
}

// The journal's own answers are shown as the console flushes; the live input after it may
// flush for itself.
bool JournalReplay::flushesBeforeWaiting() const {
    return handedOver_ && next_ && next_->flushesBeforeWaiting();
}

void JournalReplay::missionEnded(const MissionOutcome& outcome) {
    if (at_ == journal_.events.size()) {
        // The journal stops before this outcome was written: it belongs to the voyage now.
        if (next_) next_->missionEnded(outcome);
        return;
    }
    const JournalEvent& event = journal_.events[at_];
    if (event.kind != JournalEvent::Kind::Outcome || event.outcome.ending != outcome.ending) {
        diverge(event, "the mission ends (" + std::string(endingName(outcome.ending)) +
                           ") where the journal holds " + std::string(kindName(event.kind)));
    }
    taken();
}

}  // namespace quirdal
