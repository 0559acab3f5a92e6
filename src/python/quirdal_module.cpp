// The Python module: voyages of the game as environments for bots and research, shaped as
// gymnasium's are (reset, step, observations of numpy arrays) without depending on it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "python/env.h"
#include "python/python_values.h"
#include "python/vector_env.h"

namespace py = pybind11;
using namespace quirdal;
using namespace quirdal::python;

namespace {

// Binds a lazy column as a read-only sequence. Indexing makes just the rows asked for, while
// iterating, comparing, tolist and repr make every row. No constructor is bound: Python gets its
// columns from a VectorEnv's infos.
template <typename Column>
void bindColumn(py::module_& m, const char* name, const char* doc) {
    py::class_<Column>(m, name, doc)
        .def("__len__", &Column::size)
        .def("__getitem__", &Column::item)
        .def("__iter__", [](const Column& c) { return py::iter(c.list()); })
        .def("__eq__", &Column::equals)
        .def("tolist", &Column::list, "Every row, as a list.")
        .def("__repr__", [name](const Column& c) {
            // The lambda keeps the pointer to the name, not a copy, so the name given must outlive
            // the class, as a string literal does.
            return std::string(name) + "(" + std::string(py::repr(c.list())) + ")";
        });
}

// The steps of Env and VectorEnv as methods of Python's own, called without pybind11's general
// dispatch (which costs a few percent of an Env's step, the path every agent takes at every
// answer): one argument, by position or by its name.
template <typename Class, typename Argument, py::tuple (Class::*step)(Argument),
          const char* argument>
PyObject* stepOf(PyObject* self, PyObject* const* arguments, Py_ssize_t count, PyObject* names) {
    try {
        // In this calling convention count is of positional arguments alone, and the values of
        // named ones follow them in the same array. step("Y") has count 1 and no names;
        // step(answer="Y") has count 0 and one name; in both the value is arguments[0].
        const Py_ssize_t named = names ? PyTuple_GET_SIZE(names) : 0;
        const bool byName =
            named == 1 && count == 0 &&
            PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(names, 0), argument) == 0;
        // Also refuses the argument given both ways at once, which has count 1 and one name.
        if (!byName && (count != 1 || named != 0))
            throw py::type_error(std::string("step() takes one argument, ") + argument);
        // The cast relies on self being an instance of the bound class, which the method's
        // descriptor checks before it calls.
        auto* instance = reinterpret_cast<py::detail::instance*>(self);
        const py::detail::value_and_holder held = instance->get_value_and_holder();
        // An object made by __new__ alone has no C++ value behind it, and the pointer used below
        // would lead nowhere.
        if (!held.holder_constructed())
            throw py::type_error("the environment was never made: its __init__ was not called");
        // The borrowed object holds a reference to the argument for the length of the call, and
        // suits both a handle and a const object& parameter. release() hands the new tuple's
        // reference to Python, so it is not dropped here.
        return (static_cast<Class*>(held.value_ptr())->*step)(
                   py::reinterpret_borrow<py::object>(arguments[0]))
            .release()
            .ptr();
    } catch (...) {
        // A C++ exception must not pass through the interpreter's C frames, so each one ends here
        // as a Python error and a null result.
        return raiseCaught();
    }
}

// Named arrays, because a string literal cannot be a template argument. The same text is matched
// against the keyword and put in the error message.
constexpr char answer[] = "answer";
constexpr char answers[] = "answers";

// The descriptor keeps a pointer to this table, so it has to last as long as the class and cannot
// be a local. The flags promise the four parameters stepOf() has and must change with them. The
// cast through void (*)() is the usual way to change a function's type without a compiler warning.
// Python reads the docstring up to the "--" line as the signature.
PyMethodDef envStep = {
    "step",
    reinterpret_cast<PyCFunction>(
        reinterpret_cast<void (*)()>(&stepOf<Env, py::handle, &Env::step, answer>)),
    METH_FASTCALL | METH_KEYWORDS,
    "step($self, answer)\n--\n\nAnswers the question: returns (observation, reward, terminated, "
    "truncated, info)."};

// Argument differs from Env's because it has to match the parameter of VectorEnv::step exactly for
// the member pointer to fit the template.
PyMethodDef vectorStep = {
    "step",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(
        &stepOf<VectorEnv, const py::object&, &VectorEnv::step, answers>)),
    METH_FASTCALL | METH_KEYWORDS,
    "step($self, answers)\n--\n\nReturns (observations, rewards, terminated, truncated, infos), "
    "an array or a list of n each (infos a dict of them)."};

// Puts the method on the class: its descriptor checks that it is given an instance of it.
void methodOn(py::module_& m, const char* name, PyMethodDef& method) {
    // Finds the class by its name in the module, so it must already be bound when this is called.
    py::object type = m.attr(name);
    type.attr(method.ml_name) = py::reinterpret_steal<py::object>(
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(type.ptr()), &method));
}

}  // namespace

PYBIND11_MODULE(_quirdal, m) {
    // Comes first, as names() follows its pointer without a test.
    makeNames();
    // numpy's interface is looked up once, on first use, under a guard that holds other
    // threads waiting with the GIL: it is looked up here, while the import holds the GIL alone.
    py::array_t<std::uint8_t> byteArray(1);
    py::array_t<std::int64_t> countArray(1);
    m.doc() =
        "QUIRDAL's voyages in-process, as environments for bots and research (see "
        "doc/python.md).";

    // Listed in the order of questionNames, the same order as the names in Names::kinds.
    py::list kinds;
    for (const QuestionName& kind : questionNames)
        kinds.append(kind.name);
    m.attr("QUESTIONS") = kinds;
    m.attr("__version__") = QUIRDAL_VERSION;
    m.attr("ROWS") = voyageScreenRows;
    m.attr("COLUMNS") = voyageScreenCols;
    // One past the largest seed: seedOf() takes 0 to 8388607 and refuses 8388608.
    m.attr("GALAXIES") = galaxies;
    // A VectorEnv copies the directory into its options as it is made, so a later change reaches
    // just those made after it.
    m.def(
        "_set_data_directory",
        [](const std::string& directory) { defaultDataDirectory() = directory; },
        "Where voyages read their instructions when none is named (the package's own).");
    m.def("_data_directory", [] { return defaultDataDirectory(); });

    // step is missing from this chain because methodOn() adds it below. unwrapped and __enter__
    // take the Python object itself, so they return the very same one, with whatever attributes
    // were set on it. __exit__ returns false so that an exception in the with block goes on to the
    // caller.
    py::class_<Env>(m, "Env", py::dynamic_attr(),
                    R"(One voyage of the game as an episode, shaped as a gymnasium environment.

reset(seed=N) starts a voyage whose title waits N polls for its key (the program's
--galaxy N), 0 <= N < GALAXIES; the episode is one mission, from the title's key to its
summary. Every step answers the question the voyage stands at: any one character at the
title's key, one line of text at every other question.)")
        .def(py::init<std::optional<long>, std::optional<std::string>, py::object>(),
             py::arg("max_steps") = py::none(), py::arg("data_directory") = py::none(),
             py::arg("render_mode") = py::none(),
             "max_steps: the episode is truncated after that many steps. data_directory: "
             "where the instructions (QUIRDAL.HOW) are read from (the package's own unless "
             "given). render_mode: None or \"ansi\".")
        .def("reset", &Env::reset, py::arg("seed") = py::none(), py::arg("options") = py::none(),
             "Starts a voyage: returns (observation, info) at the title's key. Without a seed "
             "the galaxy is drawn by np_random.")
        .def("clone", &Env::clone, "A copy that goes on exactly as this one would.")
        .def("render", &Env::render,
             "The screen as text: 25 rows of 80 characters, code page 437 as Unicode.")
        .def(
            "close", [](Env&) {}, "Nothing to let go: the voyage goes with the object.")
        .def("save_journal", &Env::saveJournal, py::arg("path"),
             "Writes the voyage's journal (mode 0600, a whole file or none), for quirdal "
             "--replay or --resume.")
        .def_static("from_journal", &Env::fromJournal, py::arg("path"),
                    py::arg("max_steps") = py::none(), py::arg("data_directory") = py::none(),
                    "An environment standing where the journal's voyage stops.")
        .def_property_readonly("max_steps", &Env::maxSteps)
        .def_property_readonly("steps", &Env::steps, "Steps taken in the episode so far.")
        .def_property_readonly("seed", &Env::seed, "The title's polls of the voyage.")
        .def_property_readonly("render_mode", &Env::renderMode)
        .def_property("np_random", &Env::npRandom, &Env::setNpRandom,
                      "The numpy.random.Generator that draws the galaxies of resets without "
                      "a seed; a reset with a seed seeds it, as gymnasium does.")
        .def_property_readonly("unwrapped", [](py::object self) { return self; })
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Env&, py::args) { return false; })
        .def(py::pickle([](const Env& env) { return env.getState(); },
                        [](const py::tuple& state) { return Env::setState(state); }))
        .def("__copy__", &Env::clone)
        .def("__deepcopy__", [](const Env& env, const py::dict&) { return env.clone(); });

    methodOn(m, "Env", envStep);

    // No call guard releases the GIL here: the methods that run the batch first read their Python
    // arguments, which needs it, and release it themselves around the engine's work.
    py::class_<VectorEnv>(m, "VectorEnv", py::dynamic_attr(),
                          R"(n voyages stepped together on C++ threads, the GIL released.

An episode that ends starts again at once from its seed; its last observation and
info are then in info["final_observation"] and info["final_info"].)")
        .def(py::init<std::size_t, std::optional<long>, std::optional<std::string>,
                      std::optional<unsigned>, bool, std::optional<std::size_t>, std::string>(),
             py::arg("n"), py::arg("max_steps") = py::none(),
             py::arg("data_directory") = py::none(), py::arg("threads") = py::none(),
             py::arg("pin_threads") = false, py::arg("batch_size") = py::none(),
             py::arg("texts") = "str")
        .def("reset", &VectorEnv::reset, py::arg("seed") = py::none(),
             py::arg("options") = py::none(),
             "seed: a list of n galaxies, or one int (voyage i gets seed + i), or None.")
        .def("send", &VectorEnv::send, py::arg("answers"), py::arg("env_ids") = py::none(),
             "Gives the voyages env_ids (all, unless given) their answers and returns at once.")
        .def("recv", &VectorEnv::recv,
             "Waits for batch_size of the voyages sent to stand still: their results as step "
             "gives them, in the order they came, info[\"env_id\"] saying whose.")
        .def("close", &VectorEnv::close, "Stops the threads; the VectorEnv steps no more.")
        .def_property_readonly("num_envs", &VectorEnv::size)
        .def_property_readonly("batch_size", &VectorEnv::batchSize)
        .def_property_readonly("threads", &VectorEnv::threads)
        .def_property_readonly("max_steps", &VectorEnv::maxSteps)
        .def_property("np_random", &VectorEnv::npRandom, &VectorEnv::setNpRandom)
        .def_property_readonly("unwrapped", [](py::object self) { return self; })
        .def("__len__", &VectorEnv::size)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](VectorEnv& env, py::args) {
            // Leaving the with block ends the threads even when an exception caused it, and false
            // lets that exception go on.
            env.close();
            return false;
        });

    methodOn(m, "VectorEnv", vectorStep);

    // A VectorEnv turns its columns into Python objects with py::cast, which works for registered
    // classes alone, so both are bound at import.
    bindColumn<TextColumn>(m, "Texts",
                           "The texts of a VectorEnv's voyages, decoded only when read.");
    bindColumn<ToneColumn>(m, "Tones", "The tones of a VectorEnv's voyages, made when read.");

    // The classes are the package's: their pickles and their names say quirdal.Env.
    for (const char* name : {"Env", "VectorEnv", "Texts", "Tones"})
        m.attr(name).attr("__module__") = "quirdal";
}
