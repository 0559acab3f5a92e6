#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/plain_output.h"
#include "core/continuation.h"
#include "core/game_state.h"
#include "engine/voyage.h"
#include "engine/voyage_fiber.h"
#include "journal/compact_journal.h"
#include "journal/journal_format.h"
#include "voyage/journal_recorder.h"
#include "voyage/journal_replay.h"

namespace quirdal {

// The plain transcript on a string, and the tones asked for: what a voyage shows between
// two answers.
class StepOutput final : public PlainOutput {
  public:
    void tone(int frequency, int ticks) override { tones_.push_back({frequency, ticks}); }
    void newStep() {
        // The text of a long step (the title's polls) is not kept, nor the room it took.
        text_.clear();
        if (text_.capacity() > keptText) {
            text_.shrink_to_fit();
            releaseWrittenText();
        }
        tones_.clear();
    }
    const std::string& text() const { return text_; }
    const std::vector<VoyageTone>& tones() const { return tones_; }
    // Stands as a step's output kept as bytes says: its text so far (what is held for the
    // next flush included), its tones and its transcript's column.
    void restore(std::string text, std::vector<VoyageTone> tones, int column) {
        text_ = std::move(text);
        tones_ = std::move(tones);
        setColumn(column);
    }

  protected:
    void write(const std::string& text) override { text_ += text; }

  private:
    static constexpr std::size_t keptText = 4 << 10;
    std::string text_;
    std::vector<VoyageTone> tones_;
};

// How a voyage began: everything its inputs need to replay it from the start.
struct VoyageBeginning {
    long titlePolls = 0;
    std::string dataDirectory;
    std::time_t started = 0;
};

// Where a voyage stood as its command loop came to a prompt, before anything of the prompt
// was shown: the whole of the game's state, the console's and the transcript's, and how far
// its inputs had gone. Shared, never changed, by every copy made from it.
struct VoyageSnapshot {
    VoyageSnapshot(const Game& game, const StepOutput& output, std::size_t inputBytes,
                   std::size_t inputs)
        : state(game),
          screen(game.io.screen()),
          random(game.io.random()),
          output(output),
          inputBytes(inputBytes),
          inputs(inputs) {}
    // One to be filled in (from a state's bytes); its screen is a record, on `device`.
    explicit VoyageSnapshot(OutputDevice& device) : screen(device), inputBytes(0), inputs(0) {}

    // Taken again in place: no copy holds this one.
    void retake(const Game& game, const StepOutput& from, std::size_t bytes, std::size_t count) {
        state = game;
        screen.takeUp(game.io.screen());
        random = game.io.random();
        output = from;
        inputBytes = bytes;
        inputs = count;
    }

    GameState state;
    Screen screen;
    RandomGenerator random;
    StepOutput output;
    std::size_t inputBytes;
    std::size_t inputs;
    std::size_t inputsAtTitle = 0;
};

// One live voyage: the game on its own stack, stopped at a question, with the devices it
// plays through. The Run is the game's keyboard: it gives first the inputs a replay holds (a
// journal's, a state's, or those of the voyage copied since its snapshot), through the
// journal's replay, then the caller's, switching back to the caller at each question; the
// journal's recorder keeps each in the voyage's compact journal as it is taken. As the game's
// observer the Run keeps the snapshot at each command prompt.
struct Voyage::Run final : private InputDevice, private VoyageObserver {
    // A new voyage, or one that replays the compact journal `inputs` from its beginning, run
    // to its first question it has no input for. Throws JournalError where they do not
    // replay.
    Run(VoyageBeginning beginning, std::string_view inputs, bool inputEnds);
    // The voyage a journal kept, replayed and checked from its beginning; past its events
    // the voyage's input ends if the journal said goodbye. Throws JournalError
    // (JournalDiverged) where it does not replay. `checkIn` is called every few thousand
    // events of the journal; what it throws ends the replay.
    Run(VoyageBeginning beginning, const Journal& journal, std::function<void()> checkIn = {});
    // A voyage kept as bytes: from its snapshot (none: from its beginning), replaying the
    // compact journal's inputs since. Those before are copied, or with a keeper of the bytes,
    // read where they lie.
    Run(VoyageBeginning beginning, std::shared_ptr<VoyageSnapshot> snapshot,
        std::string_view inputs, bool inputEnds, std::shared_ptr<const void> keeper = {});
    // A copy of `other` where it stands: from its last snapshot, or else from the beginning,
    // replaying its inputs since.
    explicit Run(const Run& other);
    ~Run() override;

    bool ended() const { return fiber_.finished(); }
    std::optional<QuestionKind> waiting() const { return waiting_; }
    void answer(std::string_view text);
    // The answer as the game is to be given it; what answer() refuses is refused here.
    std::string given(std::string_view text) const;
    void endInput();

    const Game& game() const { return game_; }
    const StepOutput& output() const { return output_; }
    const std::optional<MissionOutcome>& outcome() const { return outcome_; }
    const VoyageBeginning& beginning() const { return beginning_; }
    // Every key and answer given, in the journal's compact form.
    const CompactJournal& inputs() const { return inputs_; }
    // The snapshot at its last command prompt, if it has come to one.
    const std::shared_ptr<VoyageSnapshot>& snapshot() const { return snapshot_; }
    std::size_t inputsGiven() const { return inputsGiven_; }
    // Keys and answers since the voyage last stood at the title's key wait.
    std::size_t inputsSinceTitle() const { return inputsGiven_ - inputsAtTitle_; }
    bool inputEnds() const { return inputEnds_; }
    std::size_t deepestStack() const { return fiber_.deepest(); }

  private:
    static void play(void* run);
    void resumeGame();
    // The game run on, `events` replayed through the journal's replay until it asks the
    // caller; an event it never asked for is the game gone another way.
    void replay(JournalEvents& events);

    // InputDevice
    KeyPoll pollKey(LineEditorHost& host, const Question& question) override;
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override;
    InputTraits traits() const override {
        return {.echoesWhileTyping = true, .flushesBeforeWaiting = true};
    }
    // VoyageObserver
    void missionEnded(const MissionOutcome& outcome) override;
    void atCommandPrompt() override;

    // The replay, while it still has events; nullptr once they are used up.
    JournalReplay* replaying();
    // Stands where the snapshot stood (its inputs up to there are the caller's to take).
    void takeUp(const std::shared_ptr<VoyageSnapshot>& snapshot);
    // The voyage from its title, the compact journal `inputs` replayed.
    void startFromTheTitle(std::string_view inputs);
    void askCaller(LineEditorHost& host, const Question& question);
    void newStep(LineEditorHost& host);
    void takeKey(LineEditorHost& host, const Question& question, std::time_t time);

    VoyageBeginning beginning_;
    StepOutput output_;
    CompactJournal inputs_;
    JournalRecorder recorder_;
    Console console_;
    Game game_;
    // How the game starts on the fiber: from the top, or at a snapshot's command prompt.
    std::optional<Continuation> from_;

    // The title's polls still to find no key before the caller is asked, and the empty polls
    // since the last key.
    long pollsLeft_ = 0;
    long emptyPolls_ = 0;
    std::size_t inputsGiven_ = 0;
    // The keys and answers given when the voyage last stood at the title's key wait.
    std::size_t inputsAtTitle_ = 0;
    // The events replayed while the Run is made; gone once it is.
    std::unique_ptr<JournalReplay> replay_;
    // Past its inputs the voyage's input ends (a journal that said goodbye).
    bool inputEnds_ = false;
    // Called every few thousand events replayed while the Run is made from a journal.
    std::function<void()> checkIn_;
    std::size_t eventsReplayed_ = 0;

    std::optional<QuestionKind> waiting_;
    std::string given_;
    bool stopping_ = false;
    std::optional<MissionOutcome> outcome_;

    std::shared_ptr<VoyageSnapshot> snapshot_;

    VoyageFiber fiber_;
};

}  // namespace quirdal
