#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quirdal {

class Screen;
class RandomGenerator;

// How a check sums up the screen (see voyage_check.h): a word at a time, as the journals of
// the first format hold it, or in lanes, several times faster, as later ones do.
enum class CheckForm { Serial, Lanes };

// Everything the game waits for input at: the title's key and each of its questions. A
// question says its kind where it is asked; the input device is told, so a record of the
// voyage knows what each answer answered without reading it off the screen.
enum class QuestionKind : unsigned char {
    TitleKey,           // "Push a key to start", the one key wait
    InstructionsOffer,  // y shows the instructions
    InstructionsPage,   // Enter for the instructions' next page
    PushAKey,           // after the instructions' last page
    Skill,
    Command,
    Course,
    WarpFactor,
    PhaserEnergy,
    TorpedoCourse,
    TorpedoCount,
    ShieldUnits,
    ComputerFunction,
    CalculatorStart,   // the calculator's starting position
    CalculatorTarget,  // and its target
    IdlePeriod,
    IdleCancel,     // the idle period given up when Klingons would attack
    AnotherVoyage,  // yes or no after a mission's summary
};

struct QuestionName {
    QuestionKind kind;
    std::string_view name;
};

// The kinds' names, in the enum's order. Journals write them: a name, once used, stays.
inline constexpr QuestionName questionNames[] = {
    {QuestionKind::TitleKey, "title-key"},
    {QuestionKind::InstructionsOffer, "instructions-offer"},
    {QuestionKind::InstructionsPage, "instructions-page"},
    {QuestionKind::PushAKey, "push-a-key"},
    {QuestionKind::Skill, "skill"},
    {QuestionKind::Command, "command"},
    {QuestionKind::Course, "course"},
    {QuestionKind::WarpFactor, "warp-factor"},
    {QuestionKind::PhaserEnergy, "phaser-energy"},
    {QuestionKind::TorpedoCourse, "torpedo-course"},
    {QuestionKind::TorpedoCount, "torpedo-count"},
    {QuestionKind::ShieldUnits, "shield-units"},
    {QuestionKind::ComputerFunction, "computer-function"},
    {QuestionKind::CalculatorStart, "calculator-start"},
    {QuestionKind::CalculatorTarget, "calculator-target"},
    {QuestionKind::IdlePeriod, "idle-period"},
    {QuestionKind::IdleCancel, "idle-cancel"},
    {QuestionKind::AnotherVoyage, "another-voyage"},
};

constexpr std::string_view questionName(QuestionKind kind) {
    return questionNames[static_cast<std::size_t>(kind)].name;
}

static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(questionNames); ++i)
            if (static_cast<std::size_t>(questionNames[i].kind) != i) return false;
        return questionNames[std::size(questionNames) - 1].kind == QuestionKind::AnotherVoyage;
    }(),
    "one name for each kind, in the enum's order");

// The kind a name stands for; nullopt for a name no kind has.
std::optional<QuestionKind> questionKindNamed(std::string_view name);

// What the console tells its input device at each wait: the kind of question, and the
// check of where the voyage stands as it is asked (see voyage_check.h). The check is worked
// out only when a device wants it: the title's key wait asks many times a second.
class Question {
  public:
    Question(QuestionKind kind, const Screen& screen, const RandomGenerator& random)
        : kind_(kind), screen_(&screen), random_(&random) {}
    // A question put to a device on its own, no voyage behind it: its check is 0.
    explicit Question(QuestionKind kind) : kind_(kind) {}

    QuestionKind kind() const { return kind_; }
    std::string_view name() const { return questionName(kind_); }
    // Summed up in `form`, the one the journal being written or read holds.
    std::uint32_t check(CheckForm form) const;

  private:
    QuestionKind kind_;
    const Screen* screen_ = nullptr;
    const RandomGenerator* random_ = nullptr;
};

}  // namespace quirdal
