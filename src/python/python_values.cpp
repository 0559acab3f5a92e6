/*
 * Turns the values of a voyage into Python objects, reads answers and seeds out of Python ones,
 * moves journals between memory and disk, and lets the GIL go around long work. makeNames() has to
 * run before the dictionary builders, which take their keys from the Names it allocates. Both
 * journal functions make their system calls with the GIL released and note in locals what went
 * wrong; the exception is raised once the GIL is back.
 */
#include "python/python_values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>

namespace quirdal::python {

namespace {

Names* made = nullptr;

[[noreturn]] void raiseOSError(const std::filesystem::path& path, int error) {
    const py::str name(path.string());
    // Set last, because the next call reads errno and making the str above could change it.
    // OSError picks its subclass by the number: ENOENT reaches Python as FileNotFoundError.
    errno = error;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

// A refusal of the file itself, worded as the program words it for --replay.
[[noreturn]] void refuseFile(const std::filesystem::path& path, const std::string& why) {
    throw py::value_error(path.string() + " " + why);
}

// Every write of the whole text, a retry on EINTR; false with errno at the first failure.
bool writeAll(int fd, const std::string& text) {
    // write() may take part of the text: of 10 bytes with 4 taken, the next call offers 6 from
    // offset 4. An empty text makes no call and succeeds.
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno and could keep the loop going round for ever, so it
        // counts as an I/O error.
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const Names& names() {
    return *made;
}

void makeNames() {
    made = new Names;
    // The order of this visit is kept in figures: statusDict() counts through the same visit to
    // pair the k-th name with the k-th member.
    forEachStatusFigure(
        [](std::string_view name, auto) { made->figures.emplace_back(std::string(name)); });
    for (const QuestionName& kind : questionNames)
        made->kinds.emplace_back(std::string(kind.name));
}

py::object questionObject(std::optional<QuestionKind> question) {
    if (!question) return py::none();
    // The kind's number is the index, so questionNames has to list the kinds in the order of the
    // enum's values.
    return names().kinds[static_cast<std::size_t>(*question)];
}

py::object questionObject(std::uint8_t question) {
    // A byte past the last kind stands for no question, and gives None instead of reading beyond
    // the vector.
    if (question >= names().kinds.size()) return py::none();
    return names().kinds[question];
}

py::object figureObject(float value) {
    return py::float_(value);
}
py::object figureObject(int value) {
    return py::int_(value);
}
py::object figureObject(const StatusPosition& place) {
    return py::make_tuple(place.row, place.col);
}
py::object figureObject(const std::string& word) {
    return py::str(word);
}

py::dict statusDict(const VoyageStatus& status) {
    py::dict d;
    std::size_t k = 0;
    forEachStatusFigure([&](std::string_view, auto member) {
        d[names().figures[k++]] = figureObject(status.*member);
    });
    return d;
}

py::dict outcomeDict(const MissionOutcome& o) {
    const Names& n = names();
    py::dict d;
    // Worded as the program words it (its list of voyages): "time out", "dead in space"; the
    // journal keeps its own words.
    std::string ending(endingName(o.ending));
    std::replace(ending.begin(), ending.end(), '-', ' ');
    d[n.ending] = ending;
    d[n.rating] = o.rating;
    d[n.score] = o.score;
    d[n.klingonsDestroyed] = static_cast<int>(o.klingonsDestroyed);
    d[n.stardatesUsed] = o.stardatesUsed;
    d[n.skill] = static_cast<int>(o.skill);
    return d;
}

py::list tonesList(const std::vector<VoyageTone>& tones) {
    py::list list(tones.size());
    for (std::size_t i = 0; i < tones.size(); ++i)
        list[i] = py::make_tuple(tones[i].frequency, tones[i].ticks);
    return list;
}

std::string_view answerText(py::handle answer) {
    if (!PyUnicode_Check(answer.ptr()))
        throw py::type_error("an answer is a str, not " +
                             std::string(py::str(py::type::of(answer).attr("__name__"))));
    Py_ssize_t size = 0;
    // The str caches these bytes, so the view needs no copy. The size is taken with them, so that
    // a NUL inside an answer does not cut it short.
    const char* text = PyUnicode_AsUTF8AndSize(answer.ptr(), &size);
    if (!text) {
        PyErr_Clear();
        throw py::value_error(
            "an answer is text: it holds a lone surrogate, which no text can be written with");
    }
    return {text, static_cast<std::size_t>(size)};
}

std::vector<std::string> answersOf(py::handle answers, std::size_t expected) {
    // The list test below would refuse these too; they are caught first for a clearer message, as
    // "YN" for two voyages can look like two answers.
    if (PyUnicode_Check(answers.ptr()) || PyBytes_Check(answers.ptr()))
        throw py::type_error(
            "the answers are a list of str, one a voyage, not one str: a str is not taken as "
            "its characters");
    if (!PyList_Check(answers.ptr()) && !PyTuple_Check(answers.ptr()))
        throw py::type_error("the answers are a list (or a tuple) of str, not " +
                             std::string(py::str(py::type::of(answers).attr("__name__"))));
    const py::sequence sequence = py::reinterpret_borrow<py::sequence>(answers);
    if (sequence.size() != expected)
        throw py::value_error("one answer a voyage: " + std::to_string(expected) + ", not " +
                              std::to_string(sequence.size()));
    std::vector<std::string> texts(expected);
    for (std::size_t i = 0; i < expected; ++i)
        texts[i] = answerText(sequence[i]);
    return texts;
}

long seedOf(py::handle seed) {
    // bool is a subclass of int and would pass as 0 or 1, so it is refused first. The index
    // protocol lets in numpy's integers and keeps out floats.
    if (PyBool_Check(seed.ptr()) || !PyIndex_Check(seed.ptr()))
        throw py::type_error("a seed is an int, the title's polls of a galaxy, not " +
                             std::string(py::str(py::type::of(seed).attr("__name__"))));
    const py::int_ value = py::reinterpret_steal<py::int_>(PyNumber_Index(seed.ptr()));
    if (!value) throw py::error_already_set();
    int overflow = 0;
    const long polls = PyLong_AsLongAndOverflow(value.ptr(), &overflow);
    // A number too large for a long sets overflow and raises nothing, so it gets the same message
    // as one out of range. The largest seed is 8388607.
    if (overflow != 0 || polls < 0 || polls >= galaxies)
        throw py::value_error("a seed is from 0 to " + std::to_string(galaxies - 1) +
                              " (the galaxies there are), not " +
                              py::str(value.ptr()).cast<std::string>());
    return polls;
}

std::string readJournalFile(const std::filesystem::path& path) {
    std::string text;
    std::string refusal;
    int failure = 0;
    {
        py::gil_scoped_release free;
        // Never waiting on a pipe or a device, and no link followed: --replay opens it so.
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
        struct stat info {};
        if (fd < 0) {
            failure = errno;
            // O_NOFOLLOW gives ELOOP for a link at the path's end, but a loop among its
            // directories gives ELOOP too. lstat tells them apart; the second stays an OSError.
            if (failure == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                refusal = "is a symbolic link, not a journal";
        } else if (::fstat(fd, &info) != 0) {
            failure = errno;
        } else if (!S_ISREG(info.st_mode)) {
            // The mode was asked of the open descriptor, not the path, so the file judged is the
            // file read, even if the name is given to another meanwhile.
            refusal = "is not a journal file";
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) failure = errno;
                if (n <= 0) break;
                text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (fd >= 0) ::close(fd);
    }
    if (!refusal.empty()) refuseFile(path, refusal);
    if (failure != 0) raiseOSError(path, failure);
    return text;
}

void writeJournalFile(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string refusal;
    std::filesystem::path failedAt;
    int failure = 0;
    {
        py::gil_scoped_release free;
        struct stat there {};
        // With nothing at the path lstat fails, both tests are false, and the journal is written
        // as a new file.
        if (::lstat(path.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
            failure = ELOOP;
            failedAt = path;
        } else if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            refusal = "is not a journal file: it is not replaced by one";
        } else {
            // A private name of its own beside the journal, made afresh (never a link's).
            std::mt19937_64 random{std::random_device{}()};
            std::filesystem::path temporary;
            int fd = -1;
            // O_EXCL refuses a name already taken, and that case alone (EEXIST) draws another
            // number, up to 100 times; another error ends the tries at once. The file lies in the
            // journal's own directory because rename() cannot cross file systems.
            for (int tries = 0; fd < 0 && tries < 100; ++tries) {
                temporary = directory / ("." + path.filename().string() + ".quirdal-" +
                                         std::to_string(random() % 1'000'000'000));
                fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
                if (fd < 0 && errno != EEXIST) break;
            }
            if (fd < 0) {
                failure = errno;
                failedAt = path;
            } else {
                // The text is forced to disk before the rename, so that after a crash the
                // journal's name does not stand for contents that were not yet written.
                const bool whole = writeAll(fd, text) && ::fsync(fd) == 0;
                const int error = errno;
                const bool closed = ::close(fd) == 0;
                // The tests stop at the first failure, so a file cut short or badly closed is not
                // renamed over the journal. The error of the write was saved before close() could
                // change errno; that of close() or rename() is read before unlink().
                if (!whole || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
                    failure = !whole ? error : errno;
                    failedAt = path;
                    ::unlink(temporary.c_str());
                } else if (const int dir =
                               ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                           dir >= 0) {
                    // The rename itself on disk: the journal is there after a crash.
                    ::fsync(dir);
                    ::close(dir);
                }
            }
        }
    }
    if (!refusal.empty()) refuseFile(path, refusal);
    if (failure != 0) raiseOSError(failedAt, failure);
}

std::string& defaultDataDirectory() {
    static std::string directory;
    return directory;
}

std::string dataDirectoryOf(const std::optional<std::string>& given) {
    return given ? *given : defaultDataDirectory();
}

PyObject* raiseCaught() {
    // Translators rethrow the current exception to look at it, and report whether they set a
    // Python error. SystemError covers one that none of them took, as returning null with no error
    // set is itself an error to Python.
    if (py::detail::apply_exception_translators(
            py::detail::get_local_internals().registered_exception_translators) ||
        py::detail::apply_exception_translators(
            py::detail::get_internals().registered_exception_translators))
        return nullptr;
    PyErr_SetString(PyExc_SystemError, "an error of the module was not told to Python");
    return nullptr;
}

std::shared_ptr<const void> keptAlive(py::handle object) {
    return std::shared_ptr<const void>(object.inc_ref().ptr(), [](const void* kept) {
        if (!Py_IsInitialized()) return;
        py::gil_scoped_acquire hold;
        Py_DECREF(static_cast<PyObject*>(const_cast<void*>(kept)));
    });
}

void withoutGil(const std::function<void(const std::function<void()>& checkIn)>& work) {
    const std::function<void()> checkIn = [] {
        py::gil_scoped_acquire hold;
        if (PyErr_CheckSignals() != 0) throw PythonInterrupt{};
    };
    try {
        // Declared inside the try, so that an exception leaving the block takes the GIL back
        // before the handler runs: fetching the error Python set needs it.
        py::gil_scoped_release free;
        work(checkIn);
    } catch (const PythonInterrupt&) {
        throw py::error_already_set();
    }
}

// Test and set happen with the GIL held, so a plain bool is enough. A refused call throws before
// it sets the flag, and an object whose constructor threw is not destroyed, so the flag of the
// call under way stays up.
InUse::InUse(bool& busy, const char* what) : busy_(busy) {
    if (busy)
        throw std::runtime_error(std::string(what) +
                                 " is in use by another thread: one call at a time");
    busy_ = true;
}

}  // namespace quirdal::python
