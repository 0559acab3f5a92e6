#include "engine/voyage_run.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"
#include "console/input_rules.h"
#include "game/new_game.h"

namespace quirdal {

namespace {

// Thrown into a voyage's game where it waits, to end it there: its stack unwinds, every
// object on it destroyed, and its fiber ends.
struct StopVoyage {};

}  // namespace

Voyage::Run::Run(VoyageBeginning beginning, std::string_view inputs, bool inputEnds)
    : beginning_(std::move(beginning)),
      recorder_(inputs_),
      console_(output_, *this),
      game_(console_, this),
      inputEnds_(inputEnds),
      fiber_(&Run::play, this) {
    game_.dataDirectory = beginning_.dataDirectory;
    startFromTheTitle(inputs);
}

Voyage::Run::Run(VoyageBeginning beginning, const Journal& journal, std::function<void()> checkIn)
    : beginning_(std::move(beginning)),
      recorder_(inputs_),
      console_(output_, *this),
      game_(console_, this),
      inputEnds_(journal.ended),
      checkIn_(std::move(checkIn)),
      fiber_(&Run::play, this) {
    game_.dataDirectory = beginning_.dataDirectory;
    JournalInMemory events(journal);
    replay(events);
    checkIn_ = nullptr;
}

Voyage::Run::Run(VoyageBeginning beginning, std::shared_ptr<VoyageSnapshot> snapshot,
                 std::string_view inputs, bool inputEnds, std::shared_ptr<const void> keeper)
    : beginning_(std::move(beginning)),
      recorder_(inputs_),
      console_(output_, *this),
      game_(console_, this),
      inputEnds_(inputEnds),
      fiber_(&Run::play, this) {
    game_.dataDirectory = beginning_.dataDirectory;
    if (!snapshot) {
        startFromTheTitle(inputs);
        return;
    }
    takeUp(snapshot);
    inputs_.assign(inputs.substr(0, snapshot->inputBytes), std::move(keeper));
    CompactEvents since(inputs.substr(snapshot->inputBytes));
    replay(since);
}

// The voyage's first key came after its title's polls, as its caller never lets a poll
// pass: the polls are the galaxy.
void Voyage::Run::startFromTheTitle(std::string_view inputs) {
    pollsLeft_ = inputs.empty() ? beginning_.titlePolls : 0;
    CompactEvents events(inputs);
    if (const JournalEvent* first = events.current();
        first && first->polls != beginning_.titlePolls)
        throw JournalDiverged("the title waited other polls for its key than the voyage's");
    replay(events);
}

void Voyage::Run::takeUp(const std::shared_ptr<VoyageSnapshot>& kept) {
    const VoyageSnapshot& snapshot = *kept;
    static_cast<GameState&>(game_) = snapshot.state;
    console_.takeUp(snapshot.screen, snapshot.random);
    output_ = snapshot.output;
    from_ = Continuation::CommandPrompt;
    inputsGiven_ = snapshot.inputs;
    inputsAtTitle_ = snapshot.inputsAtTitle;
    snapshot_ = kept;
}

Voyage::Run::Run(const Run& other)
    : beginning_(other.beginning_),
      recorder_(inputs_),
      console_(output_, *this),
      game_(console_, this),
      inputEnds_(other.inputEnds_),
      fiber_(&Run::play, this) {
    game_.dataDirectory = beginning_.dataDirectory;
    // The inputs up to the snapshot are the voyage's as they are, shared; those since are
    // given again and recorded again, as the voyage took them.
    std::string gathered;
    if (other.snapshot_) {
        takeUp(other.snapshot_);
        inputs_.takeUp(other.inputs_, other.snapshot_->inputBytes);
        CompactEvents since(other.inputs_.from(other.snapshot_->inputBytes, gathered));
        replay(since);
    } else {
        startFromTheTitle(other.inputs_.from(0, gathered));
    }
    if (inputsGiven_ != other.inputsGiven_ || ended() != other.ended() ||
        waiting_ != other.waiting_)
        throw std::logic_error("a copy of the voyage went another way than the voyage");
}

// A game still waiting has live objects on the fiber's stack. Resuming it with stopping_ set makes
// askCaller() throw StopVoyage, which unwinds that stack while the members it uses still exist.
Voyage::Run::~Run() {
    if (fiber_.finished()) return;
    stopping_ = true;
    fiber_.resume();
}

void Voyage::Run::play(void* argument) {
    Run& run = *static_cast<Run*>(argument);
    if (run.from_) {
        runProgramFrom(run.game_, *run.from_);
    } else {
        runProgram(run.game_);
    }
}

// Returns when the game waits again or its fiber has finished. A failure on the fiber is rethrown
// here, on the caller's stack, except StopVoyage, which is the ordinary end of a stopped game.
void Voyage::Run::resumeGame() {
    fiber_.resume();
    if (!fiber_.finished() || !fiber_.failure()) return;
    try {
        std::rethrow_exception(fiber_.failure());
    } catch (const StopVoyage&) {
    }
}

// The replay is let go once the game asks the caller: no frame of it is on the game's stack
// then, as the caller is asked only once the replay has no event left.
void Voyage::Run::replay(JournalEvents& events) {
    if (events.current()) {
        replay_ = std::make_unique<JournalReplay>(events);
        // Nothing shows a voyage's title polls one by one.
        replay_->passOverTitle();
    }
    resumeGame();
    if (!replay_) return;
    if (const JournalEvent* left = replay_->eventLeft()) endedBeforeTheJournal(*left);
    replay_.reset();
}

std::string Voyage::Run::given(std::string_view text) const {
    if (!waiting_) throw std::logic_error("the voyage has ended: there is no question to answer");
    if (*waiting_ == QuestionKind::TitleKey) {
        const Utf8Decoded first = decodeUtf8(text);
        if (text.empty() || (text.size() != 1 && first.length != text.size()))
            throw std::invalid_argument(
                "the title's key wait takes one character, any one, as its key");
        return {};
    }
    // A carriage return ends a line as a line end does (the program drops one before "\n").
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("an answer is one line: it holds no line end");
    // Printable ASCII is itself in code page 437, with no control character to remove.
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 127; });
    std::string typed =
        plain ? std::string(text) : removeControlCharacters(streamTextToCp437(text));
    if (typed.size() > longestKeptAnswer)
        throw std::invalid_argument("an answer of more than " + std::to_string(longestKeptAnswer) +
                                    " characters is more than any line the game reads");
    return typed;
}

void Voyage::Run::answer(std::string_view text) {
    given_ = given(text);
    resumeGame();
}

// inputEnds_ stays set, so later questions also get the end of input without switching back to the
// caller.
void Voyage::Run::endInput() {
    if (!waiting_) throw std::logic_error("the voyage has ended: its input has ended already");
    inputEnds_ = true;
    resumeGame();
}

JournalReplay* Voyage::Run::replaying() {
    if (!replay_ || !replay_->eventLeft()) return nullptr;
    if (checkIn_ && ++eventsReplayed_ % 4096 == 0) checkIn_();
    return replay_.get();
}

// A step begins as the game takes an input: its text is the input's echo and what follows.
void Voyage::Run::newStep(LineEditorHost& host) {
    // Flushed first, so that text still held by the host goes into the old step and is cleared
    // with it rather than opening the new one.
    host.flushOutput();
    output_.newStep();
    outcome_.reset();
}

// Everything shown so far is flushed and waiting_ set before the switch, since the caller reads
// both while the game is stopped. waiting_ is empty again whenever the game runs, and so also once
// it has ended.
void Voyage::Run::askCaller(LineEditorHost& host, const Question& question) {
    host.flushOutput();
    waiting_ = question.kind();
    fiber_.yield();
    waiting_.reset();
    if (stopping_) throw StopVoyage{};
}

void Voyage::Run::takeKey(LineEditorHost& host, const Question& question, std::time_t time) {
    recorder_.keyTaken(question, emptyPolls_, time);
    emptyPolls_ = 0;
    ++inputsGiven_;
    newStep(host);
}

KeyPoll Voyage::Run::pollKey(LineEditorHost& host, const Question& question) {
    inputsAtTitle_ = inputsGiven_;
    if (JournalReplay* replay = replaying()) {
        // The replay passes over the polls it does not show: its key came after them all.
        const long polls = replay->eventLeft()->polls;
        const KeyPoll poll = replay->pollKey(host, question);
        if (poll == KeyPoll::Key) {
            emptyPolls_ = polls;
            takeKey(host, question, replay->keyTime());
        }
        return poll;
    }
    if (pollsLeft_ > 0) {
        // Nothing shows a voyage's title polls one by one: all but the last are passed over.
        if (pollsLeft_ > 1) {
            host.passOverTitlePolls(pollsLeft_ - 1);
            emptyPolls_ += pollsLeft_ - 1;
            pollsLeft_ = 1;
        }
        --pollsLeft_;
        ++emptyPolls_;
        return KeyPoll::None;
    }
    if (!inputEnds_) askCaller(host, question);
    if (inputEnds_) {
        // What the game writes once its input has ended is the goodbye: a step of its own.
        newStep(host);
        return KeyPoll::End;
    }
    takeKey(host, question, std::time(nullptr));
    return KeyPoll::Key;
}

// Each answer is kept as the game takes it, before it is typed.
std::optional<std::string> Voyage::Run::readLine(LineEditorHost& host, const Question& question) {
    if (JournalReplay* replay = replaying()) {
        // The replay checks the answer against the game and types it as it was typed.
        newStep(host);
        const JournalEvent& answer = *replay->eventLeft();
        recorder_.answerTaken(question, answer.text, answer.reach);
        ++inputsGiven_;
        return replay->readLine(host, question);
    }
    if (!inputEnds_) askCaller(host, question);
    if (inputEnds_) {
        newStep(host);
        return std::nullopt;
    }
    newStep(host);
    std::string text = std::move(given_);
    recorder_.answerTaken(question, text, text.size());
    ++inputsGiven_;
    // Typed as the plain program reads a line: each character shown as it comes.
    for (char c : text)
        host.echo(static_cast<unsigned char>(c));
    return text;
}

void Voyage::Run::missionEnded(const MissionOutcome& outcome) {
    if (JournalReplay* replay = replaying()) replay->missionEnded(outcome);
    outcome_ = outcome;
}

void Voyage::Run::atCommandPrompt() {
    if (snapshot_ && snapshot_.use_count() == 1) {
        snapshot_->retake(game_, output_, inputs_.size(), inputsGiven_);
    } else {
        snapshot_ = std::make_shared<VoyageSnapshot>(game_, output_, inputs_.size(), inputsGiven_);
    }
    snapshot_->inputsAtTitle = inputsAtTitle_;
}

}  // namespace quirdal
