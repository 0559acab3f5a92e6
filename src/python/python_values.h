#pragma once

// What the module's environments give Python and take from it: the names of their
// dictionaries, the status from its table, answers and seeds read with clear errors, arrays
// made once and written again, and journals read and written as files.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/voyage.h"

namespace quirdal::python {

namespace py = pybind11;

// Every galaxy there is: the title's poll draws two fractions of a generator whose period is
// 2^24, so 2^23 polls bring the galaxies round again.
inline constexpr long galaxies = 1L << 23;

// The names the dictionaries use, made once: a step builds a few dozen of them.
struct Names {
    py::str chars{"chars"}, colors{"colors"}, cursor{"cursor"};
    py::str question{"question"}, prompt{"prompt"}, text{"text"}, tones{"tones"}, status{"status"},
        outcome{"outcome"}, envId{"env_id"};
    py::str ending{"ending"}, rating{"rating"}, score{"score"},
        klingonsDestroyed{"klingons_destroyed"}, stardatesUsed{"stardates_used"}, skill{"skill"};
    py::str finalObservation{"final_observation"}, finalInfo{"final_info"},
        finalObservationMask{"_final_observation"}, finalInfoMask{"_final_info"};
    // The status's figures, in its table's order.
    std::vector<py::str> figures;
    // Each question kind's name, in the kinds' order.
    std::vector<py::str> kinds;
};
// Made as the module is imported, never destroyed: Python objects outlive no interpreter.
const Names& names();
void makeNames();

// The question a voyage asks as its name, or None once it has ended.
py::object questionObject(std::optional<QuestionKind> question);
py::object questionObject(std::uint8_t question);

// One figure of the status as Python gives it: a float, an int, a (row, column) tuple, a str.
py::object figureObject(float value);
py::object figureObject(int value);
py::object figureObject(const StatusPosition& place);
py::object figureObject(const std::string& word);
py::dict statusDict(const VoyageStatus& status);
py::dict outcomeDict(const MissionOutcome& outcome);
py::list tonesList(const std::vector<VoyageTone>& tones);

// An answer's UTF-8, borrowed from the str (valid while it lives): TypeError for anything but
// a str, ValueError for one that is not text (a lone surrogate).
std::string_view answerText(py::handle answer);
// One answer a voyage from a list or tuple of str: TypeError for a str itself.
std::vector<std::string> answersOf(py::handle answers, std::size_t expected);
// A seed, the title's polls of a galaxy: an int from 0 to galaxies - 1.
long seedOf(py::handle seed);

// The screen's arrays, made as needed and written again when nothing else holds them.
using ByteArray = py::array_t<std::uint8_t, py::array::c_style>;
using CountArray = py::array_t<std::int64_t, py::array::c_style>;
// `kept` when Python holds it nowhere else, else a new array of that shape (kept from now on).
// An array made empty (as pybind11 makes one by default) is never the one wanted.
template <typename Array>
Array& reusable(Array& kept, std::vector<py::ssize_t> shape) {
    py::ssize_t cells = 1;
    for (const py::ssize_t extent : shape)
        cells *= extent;
    if (kept.size() != cells || kept.ref_count() > 1) kept = Array(std::move(shape));
    return kept;
}

// The journal's file: read, the GIL released, only when it is a regular file (no link
// followed, never waiting on a pipe); written to a private file beside it, then renamed over
// it, so that a failure leaves the file as it was.
std::string readJournalFile(const std::filesystem::path& path);
void writeJournalFile(const std::filesystem::path& path, const std::string& text);

// Where a voyage reads its instructions when no data directory is given: the package's own.
std::string& defaultDataDirectory();
std::string dataDirectoryOf(const std::optional<std::string>& given);

// A Python object kept alive for the engine, which may let it go on any thread: the last
// owner takes the GIL to let it go (after the interpreter has ended, it is left).
std::shared_ptr<const void> keptAlive(py::handle object);

// Sets the Python error for the C++ exception being handled, as pybind11 would for a function
// it binds (its translators, the module's first), and returns nullptr: for the methods the
// module gives Python directly, called within a catch block.
PyObject* raiseCaught();

// Thrown from inside a long run of the engine when Python has a signal to handle (Ctrl-C):
// the error Python set is raised once the GIL is held again.
struct PythonInterrupt {};
// Calls `work` with the GIL released; a check-in it is given looks for signals now and then.
void withoutGil(const std::function<void(const std::function<void()>& checkIn)>& work);

// One caller at a time: an environment stepping (the GIL released) refuses every other call
// until it is done, and goes on unharmed.
class InUse {
  public:
    explicit InUse(bool& busy, const char* what);
    ~InUse() { busy_ = false; }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

  private:
    bool& busy_;
};

}  // namespace quirdal::python
