#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/question.h"
#include "core/voyage_observer.h"
#include "engine/voyage_status.h"

namespace quirdal {

// The name a mission's ending goes by, as the journal writes it ("time-out").
std::string_view endingName(MissionEnding ending);

struct VoyageTone {
    int frequency;  // Hz
    int ticks;      // of 1/18.2 s
    bool operator==(const VoyageTone&) const = default;
};

inline constexpr int voyageScreenRows = 25;
inline constexpr int voyageScreenCols = 80;
inline constexpr std::size_t voyageScreenCells = voyageScreenRows * voyageScreenCols;

// One voyage of the game, played in this process: no terminal, no delays, no sound, no file.
// It stands at a question (the title's key, then every question the game asks) until it is
// answered, and ends with the game's goodbye. Everything it says of the question is read where
// the game stands when it asks; the text and the tones are those since the last answer.
//
// A voyage is a value: a copy goes on exactly as the original would, screen for screen, and a
// voyage travels to another process as its state(). A copy at a command prompt is cheap, one
// elsewhere replays the answers since the last prompt. Any one voyage is used by one thread
// at a time; different voyages run on different threads freely.
class Voyage {
  public:
    // A voyage whose title waits `titlePolls` polls for its key (as the program's --galaxy N):
    // the galaxy follows from them. The instructions are read from `dataDirectory` (the game's
    // "B:"; none: only a QUIRDAL.HOW in the working directory, as the game looks first).
    explicit Voyage(long titlePolls, std::string dataDirectory = {});
    // The voyage a journal kept, replayed to where it stops (its last question), or to its
    // end when the game said goodbye in it. std::invalid_argument, saying why and where, when
    // the text is no journal or does not replay (another game, or an edited journal), or when
    // its voyage read the instructions and they are not to be found. `checkIn` is called
    // every few thousand events of the replay (a long journal takes seconds); what it throws
    // ends the replay and is thrown on.
    static Voyage fromJournal(std::string_view journalText, std::string dataDirectory = {},
                              const std::function<void()>& checkIn = {});
    // The voyage state() described, in this process or another; std::invalid_argument when
    // the bytes are no voyage state, or do not replay to where it stood. The inputs the bytes
    // hold are copied, unless a keeper of the bytes is given: then the voyage and its copies
    // read them where they lie, keeping `keeper` as long as they do.
    static Voyage fromState(std::string_view bytes, std::shared_ptr<const void> keeper = {});

    Voyage(const Voyage& other);
    Voyage& operator=(const Voyage& other);
    Voyage(Voyage&& other) noexcept;
    Voyage& operator=(Voyage&& other) noexcept;
    ~Voyage();
    Voyage clone() const { return *this; }

    // The game said goodbye: no more questions. Asked of a moved-from voyage, every member
    // but this throws std::logic_error.
    bool ended() const;
    // The question the voyage waits at (std::logic_error once it has ended), its stable name,
    // and its prompt: the cursor's row before the cursor, as UTF-8.
    QuestionKind question() const;
    std::string_view questionName() const { return quirdal::questionName(question()); }
    std::string prompt() const;
    // The prompt as the screen holds it, code page 437 bytes, written over `cp437` (whose
    // room is kept: a caller that compares prompts makes nothing).
    void promptBytes(std::string& cp437) const;

    // The screen as the game drew it: code page 437 bytes, and colours as fg | bg << 4, row by
    // row from the top, voyageScreenCells of each. The cursor counts rows and columns from 0.
    void screen(std::uint8_t* characters, std::uint8_t* colours) const;
    // The screen as text: 25 rows of 80 characters, code page 437 mapped to Unicode, as UTF-8
    // with a line end after each row.
    std::string screenText() const;
    int cursorRow() const;
    int cursorColumn() const;

    // What the game wrote since the last answer, as its plain transcript has it (UTF-8, the
    // answer's echo first): the texts of all the steps of a voyage make its whole transcript.
    const std::string& text() const;
    // The tones asked for since the last answer, in order.
    const std::vector<VoyageTone>& tones() const;
    VoyageStatus status() const;
    // How a mission ended, when one ended since the last answer.
    const std::optional<MissionOutcome>& outcome() const;

    // Answers the question and runs the game to its next question, or to its goodbye. At the
    // title's key wait any one character is the key; every other answer is one line of UTF-8
    // (no line end), as a script gives it. std::logic_error once the voyage has ended,
    // std::invalid_argument for an answer that cannot be given.
    void answer(std::string_view text);
    // Throws what answer(text) would throw, and does nothing else.
    void checkAnswer(std::string_view text) const;
    // The input ends at this question, as a script's does: the game says goodbye and the voyage
    // ends. std::logic_error once it has ended.
    void endInput();

    // The voyage as bytes, for fromState: how it began and every key and answer since.
    std::string state() const;
    // The voyage as its journal: what the program's --replay plays and --resume goes on with.
    std::string journal() const;

    long titlePolls() const;
    // How many keys and answers the voyage has been given, and how many since it last stood
    // at the title's key wait (the steps of its mission so far).
    std::size_t inputsGiven() const;
    std::size_t inputsSinceTitle() const;

    // For measuring the stack a voyage needs: with paintVoyageStacks(true) before a voyage
    // begins, the deepest its game's stack has gone, in bytes.
    static void paintVoyageStacks(bool paint);
    std::size_t deepestStack() const;

    struct Run;

  private:
    explicit Voyage(std::unique_ptr<Run> run);
    const Run& run() const;
    Run& run();

    std::unique_ptr<Run> run_;
};

}  // namespace quirdal
