#include "python/env.h"

#include <stdexcept>
#include <utility>

namespace quirdal::python {

namespace {

std::string renderModeOf(const py::object& mode) {
    if (mode.is_none()) return {};
    if (py::isinstance<py::str>(mode) && mode.cast<std::string>() == "ansi") return "ansi";
    throw py::value_error("the render mode is \"ansi\" (the screen as text) or None, not " +
                          std::string(py::repr(mode)));
}

py::object numpyRandom() {
    return py::module_::import("numpy.random");
}

}  // namespace

Env::Env(std::optional<long> maxSteps, std::optional<std::string> dataDirectory,
         const py::object& renderMode)
    : maxSteps_(maxSteps),
      dataDirectory_(dataDirectoryOf(dataDirectory)),
      ansi_(!renderModeOf(renderMode).empty()) {
    if (maxSteps && *maxSteps < 1) throw py::value_error("max_steps is at least 1");
}

// A copy goes on as the original would: its voyage, its episode and its generator (copied,
// so that the two draw apart); its arrays are its own.
Env::Env(const Env& other)
    : voyage_(other.voyage_),
      maxSteps_(other.maxSteps_),
      dataDirectory_(other.dataDirectory_),
      ansi_(other.ansi_),
      seed_(other.seed_),
      steps_(other.steps_),
      over_(other.over_),
      status_(other.status_),
      npSeed_(other.npSeed_) {
    // The generator's state is taken now (a copy of the generator itself would cost more
    // than the voyage's), and a generator of its own made from it when first used.
    if (other.npRandom_) {
        const py::object bits = other.npRandom_.attr("bit_generator");
        npBits_ = py::type::of(bits);
        npState_ = bits.attr("state");
    } else {
        npBits_ = other.npBits_;
        npState_ = other.npState_;
    }
}

const Voyage& Env::standing() const {
    if (!voyage_) throw std::logic_error("the environment has no voyage yet: call reset()");
    return *voyage_;
}

Voyage& Env::playing() {
    if (!voyage_) throw std::logic_error("the environment has no voyage yet: call reset()");
    if (over_)
        throw std::logic_error(
            "the episode has ended (its mission is over, or it reached max_steps): call "
            "reset()");
    return *voyage_;
}

py::object Env::npRandom() const {
    if (!npRandom_ && npState_) {
        py::object bits = npBits_();
        bits.attr("state") = npState_;
        npRandom_ = numpyRandom().attr("Generator")(bits);
        npBits_ = npState_ = py::object();
    }
    if (!npRandom_) {
        npRandom_ = npSeed_ ? numpyRandom().attr("default_rng")(*npSeed_)
                            : numpyRandom().attr("default_rng")();
    }
    return npRandom_;
}

void Env::setNpRandom(const py::object& generator) {
    if (!py::isinstance(generator, numpyRandom().attr("Generator")))
        throw py::type_error("np_random is a numpy.random.Generator");
    npRandom_ = generator;
    npBits_ = npState_ = py::object();
}

long Env::drawSeed() {
    return npRandom().attr("integers")(0, galaxies).cast<long>();
}

py::object Env::renderMode() const {
    return ansi_ ? py::object(py::str("ansi")) : py::object(py::none());
}

Env::Shown& Env::nextTurn() {
    Shown& shown = shown_[turn_];
    turn_ ^= 1;
    return shown;
}

namespace {

// d[key] = value, as the dict's own call: an error Python sets is raised.
void putItem(PyObject* d, const py::str& key, const py::handle& value) {
    if (!value || PyDict_SetItem(d, key.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

// A value of a dict that Python holds nowhere else, borrowed.
PyObject* heldHereOnly(const py::dict& d, const py::str& key) {
    PyObject* value = PyDict_GetItemWithError(d.ptr(), key.ptr());
    return value && Py_REFCNT(value) == 1 ? value : nullptr;
}

}  // namespace

py::dict Env::observe(Shown& shown) {
    const Names& n = names();
    PyObject *chars = nullptr, *colors = nullptr, *cursor = nullptr;
    if (shown.observation && shown.observation.ref_count() == 1) {
        chars = heldHereOnly(shown.observation, n.chars);
        colors = heldHereOnly(shown.observation, n.colors);
        cursor = heldHereOnly(shown.observation, n.cursor);
    }
    if (!chars || !colors || !cursor) {
        shown.observation = py::dict();
        ByteArray madeChars({voyageScreenRows, voyageScreenCols});
        ByteArray madeColors({voyageScreenRows, voyageScreenCols});
        CountArray madeCursor(2);
        shown.observation[n.chars] = madeChars;
        shown.observation[n.colors] = madeColors;
        shown.observation[n.cursor] = madeCursor;
        chars = madeChars.ptr();
        colors = madeColors.ptr();
        cursor = madeCursor.ptr();
    }
    const Voyage& voyage = *voyage_;
    voyage.screen(reinterpret_cast<std::uint8_t*>(py::detail::array_proxy(chars)->data),
                  reinterpret_cast<std::uint8_t*>(py::detail::array_proxy(colors)->data));
    auto* at = reinterpret_cast<std::int64_t*>(py::detail::array_proxy(cursor)->data);
    at[0] = voyage.cursorRow();
    at[1] = voyage.cursorColumn();
    return shown.observation;
}

py::dict Env::info(Shown& shown, bool withOutcome) {
    const Names& n = names();
    const Voyage& voyage = *voyage_;
    PyObject* status = nullptr;
    if (shown.info && shown.info.ref_count() == 1) status = heldHereOnly(shown.info, n.status);
    py::dict d = status ? shown.info : py::dict();
    PyObject* to = d.ptr();
    if (voyage.ended()) {
        putItem(to, n.question, py::none());
        putItem(to, n.prompt, py::str());
    } else {
        const QuestionKind question = voyage.question();
        putItem(to, n.question, questionObject(question));
        voyage.promptBytes(promptNow_);
        const auto kind = static_cast<std::size_t>(question);
        if (kind >= prompts_.size()) prompts_.resize(kind + 1);
        PromptShown& shownFor = prompts_[kind];
        if (!shownFor.text || promptNow_ != shownFor.cp437) {
            shownFor.text = py::str(voyage.prompt());
            shownFor.cp437 = promptNow_;
        }
        putItem(to, n.prompt, shownFor.text);
    }
    const std::string& text = voyage.text();
    putItem(to, n.text,
            py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                text.data(), static_cast<Py_ssize_t>(text.size()), "replace")));
    const std::vector<VoyageTone>& tones = voyage.tones();
    putItem(to, n.tones,
            tones.empty() ? py::reinterpret_steal<py::object>(PyList_New(0)) : tonesList(tones));
    if (status) {
        // Only the figures that changed since this dict was last given.
        auto figures = py::reinterpret_borrow<py::dict>(status);
        std::size_t k = 0;
        forEachStatusFigure([&](std::string_view, auto member) {
            if (!(shown.figures.*member == status_.*member))
                putItem(figures.ptr(), n.figures[k], figureObject(status_.*member));
            ++k;
        });
    } else {
        d[n.status] = statusDict(status_);
    }
    shown.figures = status_;
    if (withOutcome && voyage.outcome()) {
        d[n.outcome] = outcomeDict(*voyage.outcome());
    } else if (PyDict_Contains(d.ptr(), n.outcome.ptr()) == 1) {
        PyDict_DelItem(d.ptr(), n.outcome.ptr());
    }
    shown.info = d;
    return d;
}

py::tuple Env::reset(const py::object& seed, const py::object& options) {
    InUse use(busy_, "the environment");
    if (!options.is_none() && !py::isinstance<py::dict>(options))
        throw py::type_error("options are a dict (none are read) or None");
    long polls = 0;
    if (seed.is_none()) {
        polls = drawSeed();
    } else {
        polls = seedOf(seed);
        // As gymnasium seeds its generator at a reset with a seed; made when first used.
        npSeed_ = polls;
        npRandom_ = npBits_ = npState_ = py::object();
    }
    {
        py::gil_scoped_release free;
        voyage_.emplace(polls, dataDirectory_);
        status_ = voyage_->status();
    }
    seed_ = polls;
    steps_ = 0;
    over_ = false;
    Shown& shown = nextTurn();
    return py::make_tuple(observe(shown), info(shown, false));
}

py::tuple Env::step(py::handle answer) {
    InUse use(busy_, "the environment");
    Voyage& voyage = playing();
    const std::string_view text = answerText(answer);
    const int before = status_.klingonsDestroyed;
    {
        py::gil_scoped_release free;
        voyage.answer(text);
        status_ = voyage.status();
    }
    ++steps_;
    const bool terminated = voyage.outcome().has_value() || voyage.ended();
    const bool truncated = !terminated && maxSteps_ && steps_ >= *maxSteps_;
    over_ = terminated || truncated;
    const float reward = (!voyage.ended() && voyage.question() == QuestionKind::TitleKey)
                             ? 0.0f
                             : static_cast<float>(status_.klingonsDestroyed - before);
    Shown& shown = nextTurn();
    py::dict observation = observe(shown);
    py::dict information = info(shown, true);
    PyObject* result = PyTuple_New(5);
    if (!result) throw py::error_already_set();
    PyObject* rewarded = PyFloat_FromDouble(reward);
    if (!rewarded) {
        Py_DECREF(result);
        throw py::error_already_set();
    }
    PyTuple_SET_ITEM(result, 0, observation.release().ptr());
    PyTuple_SET_ITEM(result, 1, rewarded);
    PyTuple_SET_ITEM(result, 2, py::bool_(terminated).release().ptr());
    PyTuple_SET_ITEM(result, 3, py::bool_(truncated).release().ptr());
    PyTuple_SET_ITEM(result, 4, information.release().ptr());
    return py::reinterpret_steal<py::tuple>(result);
}

std::unique_ptr<Env> Env::clone() const {
    InUse use(busy_, "the environment");
    return std::make_unique<Env>(*this);
}

py::str Env::render() const {
    InUse use(busy_, "the environment");
    std::string text = standing().screenText();
    // 25 rows, a line end between each two.
    if (!text.empty()) text.pop_back();
    return py::str(text);
}

void Env::saveJournal(const std::filesystem::path& path) const {
    InUse use(busy_, "the environment");
    const Voyage& voyage = standing();
    std::string journal;
    {
        py::gil_scoped_release free;
        journal = voyage.journal();
    }
    writeJournalFile(path, journal);
}

std::unique_ptr<Env> Env::fromJournal(const std::filesystem::path& path,
                                      std::optional<long> maxSteps,
                                      std::optional<std::string> dataDirectory) {
    auto env = std::make_unique<Env>(maxSteps, std::move(dataDirectory), py::none());
    const std::string text = readJournalFile(path);
    withoutGil([&](const std::function<void()>& checkIn) {
        env->voyage_.emplace(Voyage::fromJournal(text, env->dataDirectory_, checkIn));
        env->status_ = env->voyage_->status();
    });
    const Voyage& voyage = *env->voyage_;
    env->seed_ = voyage.titlePolls();
    env->steps_ = static_cast<long>(voyage.inputsSinceTitle());
    env->over_ = voyage.ended() || (maxSteps && env->steps_ >= *maxSteps);
    return env;
}

py::tuple Env::getState() const {
    InUse use(busy_, "the environment");
    py::object state = py::none();
    if (voyage_) {
        std::string bytes;
        {
            py::gil_scoped_release free;
            bytes = voyage_->state();
        }
        state = py::bytes(bytes);
    }
    py::object generator = npRandom_ || npState_ ? npRandom() : py::object(py::none());
    return py::make_tuple(state, maxSteps_, dataDirectory_, seed_, steps_, over_, renderMode(),
                          npSeed_, generator);
}

std::unique_ptr<Env> Env::setState(const py::tuple& t) {
    if (t.size() != 9) throw py::value_error("not the state of a quirdal.Env");
    auto env =
        std::make_unique<Env>(t[1].cast<std::optional<long>>(), t[2].cast<std::string>(), t[6]);
    if (!t[0].is_none()) {
        if (!PyBytes_Check(t[0].ptr())) throw py::type_error("not the state of a quirdal.Env");
        // Read where the pickle holds them, never copied: the voyage keeps the bytes object
        // for the inputs it holds.
        const std::string_view bytes(PyBytes_AS_STRING(t[0].ptr()),
                                     static_cast<std::size_t>(PyBytes_GET_SIZE(t[0].ptr())));
        std::shared_ptr<const void> keeper = keptAlive(t[0]);
        py::gil_scoped_release free;
        env->voyage_.emplace(Voyage::fromState(bytes, std::move(keeper)));
        env->status_ = env->voyage_->status();
    }
    env->seed_ = t[3].cast<long>();
    env->steps_ = t[4].cast<long>();
    env->over_ = t[5].cast<bool>();
    env->npSeed_ = t[7].cast<std::optional<long>>();
    if (!t[8].is_none()) env->setNpRandom(t[8]);
    return env;
}

}  // namespace quirdal::python
