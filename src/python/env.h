#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/voyage.h"
#include "python/python_values.h"

namespace quirdal::python {

// One voyage as an episode, shaped as a gymnasium environment: a mission, from the title's
// key to its summary.
class Env {
  public:
    Env(std::optional<long> maxSteps, std::optional<std::string> dataDirectory,
        const py::object& renderMode);
    Env(const Env& other);
    Env& operator=(const Env&) = delete;

    py::tuple reset(const py::object& seed, const py::object& options);
    py::tuple step(py::handle answer);
    // Made on the heap and handed to Python whole: an Env returned by value would be copied
    // again, its voyage with it.
    std::unique_ptr<Env> clone() const;
    py::str render() const;
    void saveJournal(const std::filesystem::path& path) const;
    static std::unique_ptr<Env> fromJournal(const std::filesystem::path& path,
                                            std::optional<long> maxSteps,
                                            std::optional<std::string> dataDirectory);

    py::tuple getState() const;
    static std::unique_ptr<Env> setState(const py::tuple& state);

    std::optional<long> maxSteps() const { return maxSteps_; }
    long steps() const { return steps_; }
    long seed() const { return seed_; }
    py::object renderMode() const;
    // gymnasium's generator for what is drawn at random: the seeds of resets without one.
    py::object npRandom() const;
    void setNpRandom(const py::object& generator);

  private:
    const Voyage& standing() const;
    Voyage& playing();
    // What a step gives Python, written again in place once Python holds none of it: the
    // caller keeps the last step's while it takes the next, so two take turns. A dict or an
    // array that anything else still holds is never written again.
    struct Shown {
        py::dict observation, info;
        VoyageStatus figures;  // what the info's status holds
    };
    // The observation and the info where the voyage stands, in the next turn's dicts.
    py::dict observe(Shown& shown);
    py::dict info(Shown& shown, bool withOutcome);
    Shown& nextTurn();
    long drawSeed();

    std::optional<Voyage> voyage_;
    std::optional<long> maxSteps_;
    std::string dataDirectory_;
    bool ansi_ = false;
    long seed_ = 0;
    long steps_ = 0;
    bool over_ = false;
    // The status at the voyage's last question: the reward counts from its Klingons.
    VoyageStatus status_;
    // The str of each kind of question's prompt, given again while the prompt (its code page
    // 437 bytes) stays the same: a voyage asks each kind with much the same prompt. A copy
    // makes its own as it goes.
    struct PromptShown {
        std::string cp437;
        py::object text;
    };
    std::vector<PromptShown> prompts_;
    std::string promptNow_;
    // The generator, made when first needed: from the state of the one a copy was made from,
    // or from npSeed_ (a reset with a seed only notes it).
    mutable py::object npRandom_;
    mutable py::object npBits_, npState_;
    std::optional<long> npSeed_;
    Shown shown_[2];
    int turn_ = 0;
    mutable bool busy_ = false;
};

}  // namespace quirdal::python
