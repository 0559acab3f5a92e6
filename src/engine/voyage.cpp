/*
 * Carries out a voyage's public operations on top of a Run, which holds the game, the inputs it
 * was given and its latest snapshot. A voyage begins fresh, from a journal's text or from the
 * bytes of state(), and in each case a complete Run is built before the Voyage owns it. Questions
 * about the screen, the status and the output read the Run where the game stands, and answer()
 * moves it on. The state's writer and reader must agree on the order of the fields, and the reader
 * accepts a state only if the rebuilt game stands where the old one stood.
 */
#include "engine/voyage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"
#include "console/voyage_check.h"
#include "engine/screen_cells.h"
#include "engine/voyage_run.h"
#include "engine/voyage_snapshot_bytes.h"
#include "journal/compact_journal.h"
#include "journal/journal_format.h"
#include "journal/journal_sink.h"
#include "voyage/journal_replay.h"
#include "voyage/voyage_runs.h"

namespace quirdal {

namespace {

// A state of the first kind holds the inputs alone, and is replayed from the beginning; one
// of the second holds the snapshot at the voyage's last command prompt besides, and goes on
// from there.
constexpr std::string_view replayedStateMark = "quirdal voyage state 1\n";
// A snapshot checked as the version before checked it: such states are still read.
constexpr std::string_view formerStateMark = "quirdal voyage state 2\n";
// The mark state() writes. A change to the layout or to a check needs a new mark, with the old one
// still recognised in fromState().
constexpr std::string_view stateMark = "quirdal voyage state 3\n";
// Written in place of a question's kind when the voyage has ended, so no QuestionKind may have
// this value.
constexpr unsigned char noQuestion = 0xff;

// Both ends of the range are allowed.
void refuseTitlePolls(long polls) {
    if (polls < 0 || polls > mostTitlePolls)
        throw std::invalid_argument("a title waits from 0 to " + std::to_string(mostTitlePolls) +
                                    " polls for its key, not " + std::to_string(polls));
}

// The game reads its instructions from the working directory, else from its data directory
// (game/instructions.cpp): a regular file of that name in either.
bool instructionsFound(const std::string& dataDirectory) {
    struct stat file {};
    auto regular = [&](const std::string& path) {
        return ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
    };
    // Without a data directory the second look is left out, since an empty name would turn it into
    // a look in the root directory.
    return regular("QUIRDAL.HOW") ||
           (!dataDirectory.empty() && regular(dataDirectory + "/QUIRDAL.HOW"));
}

// A voyage that read the instructions replays only where the game finds them.
void refuseWithoutInstructions(const Journal& journal, const std::string& dataDirectory) {
    for (const JournalEvent& event : journal.events) {
        // Only a "y" to the offer of instructions matters; a journal without one passes through
        // and the caller reports its own error.
        if (event.kind != JournalEvent::Kind::Answer ||
            event.question != QuestionKind::InstructionsOffer || event.text != "y")
            continue;
        // The first such answer settles it, as the files looked for are the same for any later
        // one.
        if (instructionsFound(dataDirectory)) return;
        throw std::invalid_argument(
            "line " + std::to_string(event.line) +
            ": the voyage read the instructions, and QUIRDAL.HOW is in neither the working "
            "directory nor " +
            (dataDirectory.empty() ? std::string("a data directory (none was given)")
                                   : dataDirectory));
    }
}

// Where the game stands, to tell that a voyage replayed elsewhere stands there too.
std::uint32_t standing(const Voyage::Run& run) {
    // The screen alone would not do: two games can show the same screen and yet draw different
    // random numbers from there on.
    return voyageCheck(run.game().io.screen(), run.game().io.random());
}

}  // namespace

Voyage::Voyage(long titlePolls, std::string dataDirectory) {
    // Checked before the Run is built, so a refused number starts no game.
    refuseTitlePolls(titlePolls);
    run_ = std::make_unique<Run>(
        VoyageBeginning{titlePolls, std::move(dataDirectory), std::time(nullptr)}, "", false);
}

// Takes over a Run already built, for fromJournal() and fromState().
Voyage::Voyage(std::unique_ptr<Run> run) : run_(std::move(run)) {}

// A copy of a moved-from voyage is as empty as its source. Copying can replay answers, and a
// replay that strays is a std::logic_error here, because the inputs came from the voyage itself
// and not from the caller.
Voyage::Voyage(const Voyage& other) {
    if (!other.run_) return;
    try {
        run_ = std::make_unique<Run>(*other.run_);
    } catch (const JournalError& error) {
        throw std::logic_error(std::string("a copy of the voyage went another way: ") +
                               error.what());
    }
}

Voyage& Voyage::operator=(const Voyage& other) {
    // The copy is made first and then moved in, so if copying throws, this voyage stays as it was.
    if (this != &other) *this = Voyage(other);
    return *this;
}

// The moves and the destructor are defined here because unique_ptr needs the whole of Run to
// destroy it, and the header only declares it. A move leaves the source's run_ null.
Voyage::Voyage(Voyage&& other) noexcept = default;
Voyage& Voyage::operator=(Voyage&& other) noexcept = default;
Voyage::~Voyage() = default;

const Voyage::Run& Voyage::run() const {
    // The accessors reach the game through here, so a moved-from voyage gives an exception instead
    // of a null dereference.
    if (!run_) throw std::logic_error("a voyage moved from has nothing left to ask");
    return *run_;
}

Voyage::Run& Voyage::run() {
    // Shares the const version's check. Casting const away is sound because this voyage is not
    // const and run_ points to a non-const Run.
    return const_cast<Run&>(std::as_const(*this).run());
}

Voyage Voyage::fromJournal(std::string_view journalText, std::string dataDirectory,
                           const std::function<void()>& checkIn) {
    Journal journal;
    try {
        journal = parseJournal(journalText);
    } catch (const JournalError& error) {
        throw std::invalid_argument(std::string("not a journal that can be replayed: ") +
                                    error.what());
    }
    // The first event must be the title's key, because its count of polls is what the voyage
    // begins with.
    if (journal.events.empty() || journal.events.front().kind != JournalEvent::Kind::Key)
        throw std::invalid_argument("the journal holds no voyage: it begins with no title's key");
    // Only a JournalError is translated, so other exceptions thrown by checkIn pass through as
    // they are. The directory is copied into the beginning, not moved, because the handler still
    // needs it.
    try {
        return Voyage(std::make_unique<Run>(
            VoyageBeginning{journal.events.front().polls, dataDirectory, journal.started}, journal,
            checkIn));
    } catch (const JournalError& error) {
        // A journal whose player read the instructions goes another way where the game finds
        // none: that is what is said, rather than that it does not replay.
        refuseWithoutInstructions(journal, dataDirectory);
        throw std::invalid_argument(std::string("the journal does not replay: ") + error.what());
    }
}

// Writes the mark, the beginning, whether the input ended, the inputs, an optional snapshot with
// its checks, the question waited at and the check of where the game stands. Texts are preceded by
// their lengths. fromState() reads in this same order.
std::string Voyage::state() const {
    const Run& r = run();
    std::string bytes(stateMark);
    appendCount(bytes, static_cast<std::uint64_t>(r.beginning().titlePolls));
    appendCount(bytes, static_cast<std::uint64_t>(r.beginning().started));
    appendCount(bytes, r.beginning().dataDirectory.size());
    bytes += r.beginning().dataDirectory;
    bytes += static_cast<char>(r.inputEnds());
    appendCount(bytes, r.inputs().size());
    // An offset and not a view, since `bytes` may move in memory as the inputs are appended.
    const std::size_t inputsAt = bytes.size();
    r.inputs().appendTo(bytes);
    if (const auto& snapshot = r.snapshot()) {
        std::string kept;
        appendSnapshotBytes(kept, *snapshot);
        // Ties the snapshot to the inputs that led to it: the check covers the title's polls and
        // the first inputBytes bytes of the inputs. It goes inside `kept`, so the snapshot's own
        // check covers it too.
        appendCount(kept,
                    inputsCheck(r.beginning().titlePolls,
                                std::string_view(bytes).substr(inputsAt, snapshot->inputBytes)));
        bytes += '\1';
        appendCount(bytes, kept.size());
        bytes += kept;
        appendCount(bytes, snapshotCheck(kept));
    } else {
        bytes += '\0';
    }
    const auto waiting = r.waiting();
    bytes += static_cast<char>(waiting ? static_cast<unsigned char>(*waiting) : noQuestion);
    // Comes last, so that a reader can rebuild the game and then compare.
    appendCount(bytes, standing(r));
    return bytes;
}

Voyage Voyage::fromState(std::string_view bytes, std::shared_ptr<const void> keeper) {
    // On bytes shorter than the mark, substr gives a shorter piece that cannot match, so nothing
    // is read past the end.
    const auto marked = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    const bool former = marked(formerStateMark);
    const bool withSnapshot = former || marked(stateMark);
    if (!withSnapshot && !marked(replayedStateMark))
        throw std::invalid_argument("not the state of a voyage");
    // Reading starts at one offset whichever mark was found, which holds only while the marks are
    // equally long.
    static_assert(formerStateMark.size() == stateMark.size() &&
                  replayedStateMark.size() == stateMark.size());
    // A former state has to be tested with the functions that made its checks.
    const auto checkOfSnapshot = former ? formerSnapshotCheck : snapshotCheck;
    const auto checkOfInputs = former ? formerInputsCheck : inputsCheck;
    std::size_t at = stateMark.size();
    // Gives the next `length` bytes as a view and moves `at` past them. The length is compared
    // with what is left, not added to `at`, so a huge number in the bytes cannot wrap round and
    // pass.
    auto text = [&](std::uint64_t length) {
        if (length > bytes.size() - at) throw VoyageBytesError("the voyage's state stops short");
        const std::string_view piece = bytes.substr(at, length);
        at += length;
        return piece;
    };
    try {
        VoyageBeginning beginning;
        const std::uint64_t polls = readCount(bytes, at);
        // A number too large is turned into -1 before the cast, so narrowing to long cannot bring
        // it back into the allowed range.
        refuseTitlePolls(polls > mostTitlePolls ? -1 : static_cast<long>(polls));
        beginning.titlePolls = static_cast<long>(polls);
        beginning.started = static_cast<std::time_t>(readCount(bytes, at));
        // The inner read moves `at` past the length before text() takes the piece that follows.
        beginning.dataDirectory = std::string(text(readCount(bytes, at)));
        const std::string_view inputEnds = text(1);
        const std::string_view inputs = text(readCount(bytes, at));
        std::shared_ptr<VoyageSnapshot> snapshot;
        // The first kind of state has no byte for this, so none is consumed and the snapshot stays
        // null.
        const char kept = withSnapshot ? text(1)[0] : '\0';
        if (kept != '\0' && kept != '\1') throw VoyageBytesError("no snapshot where one should be");
        if (kept == '\1') {
            const std::string_view held = text(readCount(bytes, at));
            // The bytes are checked before they are decoded.
            if (readCount(bytes, at) != checkOfSnapshot(held))
                throw VoyageBytesError("the voyage's snapshot was changed");
            std::size_t in = 0;
            snapshot = readSnapshotBytes(held, in);
            const std::uint64_t cameBy = readCount(held, in);
            if (in != held.size())
                throw VoyageBytesError("the voyage's snapshot goes on past its end");
            // The length is tested first because substr would quietly shorten an overlong one.
            // With 100 bytes of inputs and a snapshot taken after 60, the check covers the first
            // 60.
            if (snapshot->inputBytes > inputs.size() ||
                cameBy !=
                    checkOfInputs(beginning.titlePolls, inputs.substr(0, snapshot->inputBytes)))
                throw VoyageBytesError(
                    "the voyage does not replay: its inputs do not lead to its snapshot");
        }
        const auto waiting = static_cast<unsigned char>(text(1)[0]);
        const std::uint64_t check = readCount(bytes, at);
        // Bytes left over mean that this is not what state() wrote.
        if (at != bytes.size()) throw VoyageBytesError("the voyage's state goes on past its end");
        auto run = std::make_unique<Run>(std::move(beginning), std::move(snapshot), inputs,
                                         inputEnds[0] != 0, std::move(keeper));
        const auto stands = run->waiting();
        // The kind of question alone could agree by chance, so the screen and the random numbers
        // are compared as well.
        if ((stands ? static_cast<unsigned char>(*stands) : noQuestion) != waiting ||
            standing(*run) != check)
            throw VoyageBytesError(
                "the voyage does not replay: the game here stands elsewhere than where the "
                "state was taken");
        return Voyage(std::move(run));
    } catch (const VoyageBytesError& error) {
        throw std::invalid_argument(error.what());
    } catch (const JournalDiverged& error) {
        throw std::invalid_argument(std::string("the voyage does not replay: ") + error.what());
    } catch (const JournalError& error) {
        throw std::invalid_argument(std::string("not the state of a voyage: ") + error.what());
    }
}

// The voyage's compact journal played again into nothing and recorded as a journal's lines,
// every check worked out as the game asks.
std::string Voyage::journal() const {
    const Run& r = run();
    const std::time_t started = r.beginning().started;
    // The start time is the voyage's own, while the process named is the one writing the journal
    // now.
    std::string text = journalHeader(QUIRDAL_VERSION, started) + processLine(::getpid(), started);
    JournalLines lines(text);
    // Kept in a named string, so the bytes outlive the reader made from them on the next line.
    const std::string bytes = r.inputs().bytes();
    CompactEvents inputs(bytes);
    try {
        recordAgain(inputs, lines, {r.beginning().dataDirectory, {}});
    } catch (const JournalError& error) {
        throw std::logic_error(std::string("the voyage's journal went another way: ") +
                               error.what());
    }
    // The end line is written only for a finished voyage; without it the journal stops at its last
    // question.
    if (r.ended()) text += endLineText;
    return text;
}

bool Voyage::ended() const {
    return run().ended();
}

QuestionKind Voyage::question() const {
    const auto waiting = run().waiting();
    if (!waiting) throw std::logic_error("the voyage has ended: the game asks nothing more");
    return *waiting;
}

std::string Voyage::prompt() const {
    // Called only for its exception: an ended voyage has no prompt.
    question();
    // The screen counts columns from 1, so a cursor in column 10 leaves the 9 characters before
    // it.
    const Screen& screen = run().game().io.screen();
    return cp437ToUtf8(
        screen.rowText(screen.row()).substr(0, static_cast<std::size_t>(screen.col() - 1)));
}

void Voyage::promptBytes(std::string& cp437) const {
    question();
    const Screen& screen = run().game().io.screen();
    // Sized before the cells are written in, and shrinking a string keeps its room.
    cp437.resize(static_cast<std::size_t>(screen.col() - 1));
    for (int col = 1; col < screen.col(); ++col)
        cp437[static_cast<std::size_t>(col - 1)] =
            static_cast<char>(screen.at(screen.row(), col).ch);
}

void Voyage::screen(std::uint8_t* characters, std::uint8_t* colours) const {
    // splitCells() steps through raw bytes three at a time, so padding or reordered members in
    // Cell would spoil its output.
    static_assert(sizeof(Cell) == 3 && offsetof(Cell, fg) == 1 && offsetof(Cell, bg) == 2,
                  "a cell is its character's byte and its colours' two");
    const Screen& screen = run().game().io.screen();
    // A row's cells lie together, and rows that follow one another in the store are split
    // together (the text area is a ring, so rows lie in at most a few such runs).
    for (int row = 0; row < voyageScreenRows;) {
        // `row` counts from 0 and the screen from 1.
        const Cell* first = &screen.at(row + 1, 1);
        int rows = 1;
        const auto next = [&] {
            return reinterpret_cast<std::uintptr_t>(&screen.at(row + rows + 1, 1));
        };
        // The row limit is tested first, so next() is never asked for a row below the last. Each
        // row takes 80 * 3 = 240 bytes, and a run goes on while the next row starts exactly that
        // much further.
        while (row + rows < voyageScreenRows &&
               next() ==
                   reinterpret_cast<std::uintptr_t>(first) + rows * sizeof(Cell) * voyageScreenCols)
            ++rows;
        // If rows 0 to 9 lie together and rows 10 to 24 elsewhere, there are two calls, of 800 and
        // 1200 cells, the second writing from place 800.
        splitCells(reinterpret_cast<const unsigned char*>(first),
                   characters + row * voyageScreenCols, colours + row * voyageScreenCols,
                   static_cast<std::size_t>(rows) * voyageScreenCols);
        row += rows;
    }
}

std::string Voyage::screenText() const {
    const Screen& screen = run().game().io.screen();
    std::string text;
    for (int row = 1; row <= voyageScreenRows; ++row)
        text += cp437ToUtf8(screen.rowText(row)) + "\n";
    return text;
}

int Voyage::cursorRow() const {
    return run().game().io.screen().row() - 1;
}

int Voyage::cursorColumn() const {
    return run().game().io.screen().col() - 1;
}

// The reference is into the Run, so copy the text to keep it past the next answer or the voyage's
// life.
const std::string& Voyage::text() const {
    return run().output().text();
}

const std::vector<VoyageTone>& Voyage::tones() const {
    return run().output().tones();
}

VoyageStatus Voyage::status() const {
    const Game& g = run().game();
    VoyageStatus status;
    // The counts and places are whole numbers the game keeps as floats.
    auto whole = [](float value) { return static_cast<int>(value); };
    status.stardate = g.stardate;
    // A mission of 30 stardates begun at 2300 has 17.5 left at 2312.5; past its end the figure is
    // negative.
    status.stardatesLeft = g.startStardate + g.missionLength - g.stardate;
    status.energy = g.energy;
    status.shields = g.shields;
    status.torpedoes = whole(g.torpedoes);
    status.klingonsLeft = whole(g.klingonsRemaining);
    status.klingonsInQuadrant = whole(g.klingonsInQuadrant);
    status.klingonsDestroyed = whole(g.statistics.klingonsDestroyed);
    status.starbasesInQuadrant = whole(g.starbasesInQuadrant);
    status.skill = whole(g.skill);
    status.quadrant = {whole(g.quadrantRow), whole(g.quadrantCol)};
    status.sector = {whole(g.sectorRow), whole(g.sectorCol)};
    status.condition = g.condition;
    return status;
}

const std::optional<MissionOutcome>& Voyage::outcome() const {
    return run().outcome();
}

void Voyage::answer(std::string_view text) {
    run().answer(text);
}

// What given() returns is dropped; it is called for the exceptions it throws on an answer that
// cannot be given.
void Voyage::checkAnswer(std::string_view text) const {
    run().given(text);
}

void Voyage::endInput() {
    run().endInput();
}

long Voyage::titlePolls() const {
    return run().beginning().titlePolls;
}

std::size_t Voyage::inputsGiven() const {
    return run().inputsGiven();
}

std::size_t Voyage::inputsSinceTitle() const {
    return run().inputsSinceTitle();
}

// Static, as the setting belongs to the fibers' stacks in general and not to one voyage.
void Voyage::paintVoyageStacks(bool paint) {
    VoyageFiber::paintStacks(paint);
}

std::size_t Voyage::deepestStack() const {
    return run().deepestStack();
}

}  // namespace quirdal
