/*
 * Steps a batch of voyages and gives their rows to Python as numpy arrays, lists and lazily read
 * columns. A call marks the object in use, reads its arguments under the GIL and picks a
 * Generation, a set of buffers together with the Python objects that show them. The batch then
 * writes through raw pointers into those buffers with the GIL released, and result() fills in the
 * lists and builds the tuple. Up to two generations are kept, and reference counts decide whether
 * one may be written again, so results the caller still holds are not changed.
 */
#include "python/vector_env.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

namespace quirdal::python {

namespace {

using DecimalArray = py::array_t<double, py::array::c_style>;
using FlagArray = py::array_t<bool, py::array::c_style>;

// How a column of the status is held for Python: an array of the figure's cells, or the
// batch's own words.
template <typename Figure>
struct ColumnStore;
// The numeric figures widen to numpy's usual types, float to double and int to 64 bits. A figure
// type without a specialisation here does not compile.
template <>
struct ColumnStore<float> {
    using type = DecimalArray;
};
template <>
struct ColumnStore<int> {
    using type = CountArray;
};
template <>
struct ColumnStore<StatusPosition> {
    using type = CountArray;
};
template <>
struct ColumnStore<std::string> {
    using type = std::vector<std::string>;
};

template <typename Array, typename Cell>
void makeColumn(Array& array, std::size_t rows, std::size_t width, Cell*& cells) {
    // A figure of one cell gives a flat array, a wider one a row a voyage: 4 voyages give shape
    // (4) at width 1 and (4, 2) at width 2. The pointer handed back holds good until the array is
    // replaced.
    const auto count = static_cast<py::ssize_t>(rows);
    array = width == 1 ? Array({count}) : Array({count, static_cast<py::ssize_t>(width)});
    cells = array.mutable_data();
}
void makeColumn(std::vector<std::string>& words, std::size_t rows, std::size_t,
                std::string*& cells) {
    words.assign(rows, std::string());
    cells = words.data();
}

// Held by the generation and by the dict that gives it, nothing else.
template <typename Array>
bool heldInItsDictOnly(const Array& array) {
    return array.ref_count() == 2;
}
// These words stay in C++; Python sees them through wordLists, which free() counts separately.
bool heldInItsDictOnly(const std::vector<std::string>&) {
    return true;
}

// list[index] = item, as the list's own call: the item it held let go, the new one held.
void setItem(const py::list& list, std::size_t index, const py::object& item) {
    // PyList_SetItem takes over a reference, hence the inc_ref: without it the caches' strs would
    // be freed while still in use.
    if (PyList_SetItem(list.ptr(), static_cast<Py_ssize_t>(index), item.inc_ref().ptr()) != 0)
        throw py::error_already_set();
}

// The str of `now` for one voyage, the one made before while `now` is what it was made of.
py::object sameOrNew(std::string& shown, py::object& given, const std::string& now) {
    // The first call has no str yet, so the null test comes before the comparison. A str cannot
    // change, so giving the same one to several results is harmless. It is made before shown is
    // updated, so a failure leaves the pair matching.
    if (!given || shown != now) {
        given = py::str(now);
        shown = now;
    }
    return given;
}

}  // namespace

struct VectorEnv::Generation {
    explicit Generation(std::size_t count)
        : rows(count),
          chars({static_cast<py::ssize_t>(count), py::ssize_t{voyageScreenRows},
                 py::ssize_t{voyageScreenCols}}),
          colors({static_cast<py::ssize_t>(count), py::ssize_t{voyageScreenRows},
                  py::ssize_t{voyageScreenCols}}),
          cursor({static_cast<py::ssize_t>(count), py::ssize_t{2}}),
          rewards(static_cast<py::ssize_t>(count)),
          terminated(static_cast<py::ssize_t>(count)),
          truncated(static_cast<py::ssize_t>(count)),
          questions(count),
          prompts(count),
          texts(std::make_shared<std::vector<std::string>>(count)),
          tones(std::make_shared<std::vector<std::vector<VoyageTone>>>(count)) {
        // The addresses are taken once, under the GIL, so that the engine can write without
        // touching a Python object. None of these arrays or vectors may be replaced or resized
        // while the generation lives.
        written.characters = chars.mutable_data();
        written.colours = colors.mutable_data();
        written.cursor = cursor.mutable_data();
        written.rewards = rewards.mutable_data();
        written.terminated = terminated.mutable_data();
        written.truncated = truncated.mutable_data();
        written.questions = questions.data();
        written.prompts = prompts.data();
        written.texts = texts->data();
        written.tones = tones->data();
#define QUIRDAL_MAKE_COLUMN(name, member, Type) \
    makeColumn(status.member, count, StatusCell<Type>::width, written.status.member);
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_MAKE_COLUMN)
#undef QUIRDAL_MAKE_COLUMN
    }

    // Nothing of it is in Python's hands any more: each dict is held here alone, and each
    // of their values here and in its dict alone.
    bool free() const {
        // Not yet shown to Python, as when the batch threw before result() ran, so it can be taken
        // again.
        if (!given) return true;
        bool figures = true;
#define QUIRDAL_COLUMN_FREE(name, member, Type) \
    figures = figures && heldInItsDictOnly(status.member);
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_COLUMN_FREE)
#undef QUIRDAL_COLUMN_FREE
        for (const py::list& words : wordLists)
            figures = figures && heldInItsDictOnly(words);
        // The tuple is the one place Python gets observation, infos and the three flag and reward
        // arrays from, so 1 means the generation alone holds them. What also lies in a dict counts
        // 2. A numpy view holds its base array, so keeping a slice of chars keeps the whole
        // generation from being written again.
        return figures && observation.ref_count() == 1 && infos.ref_count() == 1 &&
               statusDict.ref_count() == 2 && heldInItsDictOnly(chars) &&
               heldInItsDictOnly(colors) && heldInItsDictOnly(cursor) && rewards.ref_count() == 1 &&
               terminated.ref_count() == 1 && truncated.ref_count() == 1 &&
               heldInItsDictOnly(questionList) && heldInItsDictOnly(promptList) &&
               heldInItsDictOnly(textColumn) && heldInItsDictOnly(toneColumn);
    }

    std::size_t rows;
    ByteArray chars, colors;
    CountArray cursor;
    DecimalArray rewards;
    FlagArray terminated, truncated;
    std::vector<std::uint8_t> questions;
    std::vector<std::string> prompts;
    std::shared_ptr<std::vector<std::string>> texts;
    std::shared_ptr<std::vector<std::vector<VoyageTone>>> tones;
    struct {
#define QUIRDAL_COLUMN_STORE(name, member, Type) ColumnStore<Type>::type member;
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_COLUMN_STORE)
#undef QUIRDAL_COLUMN_STORE
    } status;
    BatchRows written;
    // The Python objects it was given as, made the first time and filled again each time:
    // the dicts, their lists and columns, a list a word of the status.
    bool given = false;
    // Whether its infos hold the final observations and infos of a step before.
    bool finalsGiven = false;
    py::dict observation, infos, statusDict;
    py::list questionList, promptList;
    py::object textColumn, toneColumn;
    std::vector<py::list> wordLists;
};

template <>
py::object TextColumn::at(py::ssize_t index) const {
    const std::string& text = (*rows_)[static_cast<std::size_t>(index)];
    if (asBytes_) return py::bytes(text);
    // Bytes that are not valid UTF-8 become replacement characters, so that reading a row does not
    // raise for them.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

template <>
py::object ToneColumn::at(py::ssize_t index) const {
    return tonesList((*rows_)[static_cast<std::size_t>(index)]);
}

template <typename Row>
py::object LazyColumn<Row>::item(const py::object& index) const {
    if (py::isinstance<py::slice>(index)) {
        std::size_t start = 0, stop = 0, step = 0, length = 0;
        if (!py::reinterpret_borrow<py::slice>(index).compute(size_, &start, &stop, &step, &length))
            throw py::error_already_set();
        // A negative step arrives as a huge unsigned number, and the sum wraps round to the right
        // row: for [::-1] of 5 rows start is 4 and step is 2^64 - 1, so k = 1 gives row 3 and k =
        // 4 gives row 0.
        py::list items(length);
        for (std::size_t k = 0; k < length; ++k)
            items[k] = at(static_cast<py::ssize_t>(start + k * step));
        return items;
    }
    auto i = py::cast<py::ssize_t>(index);
    // Counts from the end as Python does: of 4 rows, -1 is row 3, while -5 becomes -1 and is
    // refused below.
    if (i < 0) i += static_cast<py::ssize_t>(size_);
    if (i < 0 || i >= static_cast<py::ssize_t>(size_))
        throw py::index_error("no row " + std::string(py::str(index)) + " of " +
                              std::to_string(size_));
    return at(i);
}

template <typename Row>
py::list LazyColumn<Row>::list() const {
    py::list items(size_);
    for (std::size_t k = 0; k < size_; ++k)
        items[k] = at(static_cast<py::ssize_t>(k));
    return items;
}

template <typename Row>
bool LazyColumn<Row>::equals(const py::object& other) const {
    // A str is a sequence too and would be compared by its characters, so it is ruled out. Other
    // sequences are made lists first, so a tuple of the same rows is equal.
    if (!py::isinstance<py::sequence>(other) || py::isinstance<py::str>(other)) return false;
    return list().equal(py::list(other));
}

// The module binds these members from another source, so they are instantiated here. The
// specialisations of at() must stand above, before anything that uses them is instantiated.
template class LazyColumn<std::string>;
template class LazyColumn<std::vector<VoyageTone>>;

VectorEnv::VectorEnv(std::size_t n, std::optional<long> maxSteps,
                     std::optional<std::string> dataDirectory, std::optional<unsigned> threads,
                     bool pinned, std::optional<std::size_t> batchSize, const std::string& textAs)
    : size_(n),
      batchSize_(batchSize.value_or(n)),
      maxSteps_(maxSteps),
      textsAsBytes_(textAs == "bytes"),
      prompts_(n),
      wordCaches_(statusFigures, WordCache(n)),
      everyVoyage_(n) {
    // Checked first, since with no voyages the default batch_size would be 0 and the message would
    // blame that instead. Every check comes before the batch is made.
    if (n < 1) throw py::value_error("a VectorEnv holds at least one voyage");
    if (maxSteps && *maxSteps < 1) throw py::value_error("max_steps is at least 1");
    if (batchSize_ < 1 || batchSize_ > n)
        throw py::value_error("batch_size is from 1 to the " + std::to_string(n) +
                              " voyages, not " + std::to_string(batchSize_));
    if (textAs != "str" && textAs != "bytes")
        throw py::value_error("texts are given as \"str\" or \"bytes\", not \"" + textAs + "\"");
    if (threads && *threads < 1) throw py::value_error("threads is at least 1");
    // Entry i is i: the list stands for all voyages in order, for send() without ids and for
    // results whose row r is voyage r.
    for (std::size_t i = 0; i < n; ++i)
        everyVoyage_[i] = i;
    BatchOptions options;
    options.maxSteps = maxSteps;
    options.dataDirectory = dataDirectoryOf(dataDirectory);
    // 0 stands for a number not given; the caller cannot pass it, as it was refused above.
    options.threads = threads.value_or(0);
    options.pinned = pinned;
    batch_ = std::make_unique<VoyageBatch>(n, std::move(options));
}

VectorEnv::~VectorEnv() {
    // Python's other threads can run while the batch ends. The GIL is back at the end of this
    // body, before the members that hold Python objects are destroyed, which they need.
    py::gil_scoped_release free;
    batch_.reset();
}

VoyageBatch& VectorEnv::batch() {
    if (!batch_) throw std::logic_error("the VectorEnv is closed");
    return *batch_;
}

unsigned VectorEnv::threads() const {
    return batch_ ? batch_->threads() : 0;
}

void VectorEnv::close() {
    InUse use(busy_, "the VectorEnv");
    // A second close does nothing, while one made during another thread's call is refused by the
    // line above.
    if (!batch_) return;
    py::gil_scoped_release free;
    batch_.reset();
}

py::object VectorEnv::npRandom() const {
    // Made on first use. After a reset with one int the generator starts from that seed, so the
    // draws that follow can be repeated.
    if (!npRandom_) {
        py::object random = py::module_::import("numpy.random");
        npRandom_ = npSeed_ ? random.attr("default_rng")(*npSeed_) : random.attr("default_rng")();
    }
    return npRandom_;
}

void VectorEnv::setNpRandom(const py::object& generator) {
    if (!py::isinstance(generator, py::module_::import("numpy.random").attr("Generator")))
        throw py::type_error("np_random is a numpy.random.Generator");
    npRandom_ = generator;
}

VectorEnv::Generation& VectorEnv::fresh(std::size_t rows) {
    // In a loop that keeps just its last result, step 1 fills A, step 2 fills B while A is still
    // held, and step 3 finds A let go and fills it again, with no new arrays.
    for (auto& g : generations_)
        if (g->rows == rows && g->free()) return *g;
    // The caller still holds both: a third, in place of the older.
    if (generations_.size() < 2) {
        generations_.push_back(std::make_unique<Generation>(rows));
        return *generations_.back();
    }
    // Also reached when the two have other row counts, as after a recv() of fewer voyages. The
    // generation replaced drops its own references; arrays the caller holds live on.
    turn_ ^= 1;
    generations_[turn_] = std::make_unique<Generation>(rows);
    return *generations_[turn_];
}

py::object VectorEnv::WordCache::of(std::size_t voyage, const std::string& now) {
    return sameOrNew(shown[voyage], given[voyage], now);
}

py::dict VectorEnv::finalInfo(const VoyageMoment& last) {
    const Names& n = names();
    py::dict d;
    d[n.question] = questionObject(last.question);
    d[n.prompt] = last.prompt;
    // Decoded to a str here even when the column of texts is given as bytes.
    d[n.text] = py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
        last.text.data(), static_cast<Py_ssize_t>(last.text.size()), "replace"));
    d[n.tones] = tonesList(last.tones);
    d[n.status] = statusDict(last.status);
    if (last.outcome) d[n.outcome] = outcomeDict(*last.outcome);
    return d;
}

void VectorEnv::give(Generation& g) {
    const Names& n = names();
    const std::size_t rows = g.rows;
    g.observation[n.chars] = g.chars;
    g.observation[n.colors] = g.colors;
    g.observation[n.cursor] = g.cursor;
    // The slots of these lists are empty until result() fills them, so it must do so before the
    // dict reaches Python. The dicts hold the same list objects, and filling them in place is
    // enough on later calls.
    g.questionList = py::list(rows);
    g.promptList = py::list(rows);
    g.textColumn = py::cast(TextColumn(g.texts, rows, textsAsBytes_));
    g.toneColumn = py::cast(ToneColumn(g.tones, rows, false));
    std::size_t k = 0;
#define QUIRDAL_STATUS_OBJECT(name, member, Type) \
    g.statusDict[n.figures[k++]] = columnObject(g, g.status.member);
    QUIRDAL_VOYAGE_STATUS(QUIRDAL_STATUS_OBJECT)
#undef QUIRDAL_STATUS_OBJECT
    g.infos[n.question] = g.questionList;
    g.infos[n.prompt] = g.promptList;
    g.infos[n.text] = g.textColumn;
    g.infos[n.tones] = g.toneColumn;
    g.infos[n.status] = g.statusDict;
    g.given = true;
}

py::object VectorEnv::columnObject(Generation&, const py::array& figures) {
    return figures;
}

py::object VectorEnv::columnObject(Generation& g, const std::vector<std::string>&) {
    // One list for each figure made of words, in the order of the status; result() counts through
    // them in that order.
    g.wordLists.emplace_back(g.rows);
    return g.wordLists.back();
}

py::tuple VectorEnv::result(Generation& g, const std::vector<std::size_t>& voyages,
                            bool withFlags) {
    const Names& n = names();
    const std::size_t rows = voyages.size();
    if (!g.given) give(g);
    // Rows and voyages differ after recv(): if it brought voyages 3 and 1, row 0 uses the cached
    // str of voyage 3.
    for (std::size_t r = 0; r < rows; ++r) {
        setItem(g.questionList, r, questionObject(g.questions[r]));
        setItem(g.promptList, r, prompts_.of(voyages[r], g.prompts[r]));
    }
    // The words of the status, each voyage's str given again while it stays the same.
    std::size_t k = 0, word = 0;
    // k counts every figure and picks the cache, word counts just those made of words and picks
    // the list. For figures of type float, string, int, string, the strings have k 1 and 3 but
    // word 0 and 1.
    auto putWords = [&](const auto* cells) {
        if constexpr (std::is_same_v<std::decay_t<decltype(*cells)>, std::string>) {
            py::list& words = g.wordLists[word++];
            for (std::size_t r = 0; r < rows; ++r)
                setItem(words, r, wordCaches_[k].of(voyages[r], cells[r]));
        }
        ++k;
    };
#define QUIRDAL_STATUS_WORDS(name, member, Type) putWords(g.written.status.member);
    QUIRDAL_VOYAGE_STATUS(QUIRDAL_STATUS_WORDS)
#undef QUIRDAL_STATUS_WORDS
    py::dict& infos = g.infos;
    const bool everyVoyage =
        rows == size_ && std::equal(voyages.begin(), voyages.end(), everyVoyage_.begin());
    if (!everyVoyage) {
        CountArray ids(static_cast<py::ssize_t>(rows));
        std::copy(voyages.begin(), voyages.end(), ids.mutable_data());
        infos[n.envId] = ids;
    } else if (PyDict_Contains(infos.ptr(), n.envId.ptr()) == 1) {
        PyDict_DelItem(infos.ptr(), n.envId.ptr());
    }
    // Final entries belong to the step in which an episode ended; without this a reused dict would
    // show them again.
    if (g.finalsGiven) {
        for (const py::str* key :
             {&n.finalObservation, &n.finalInfo, &n.finalObservationMask, &n.finalInfoMask})
            if (PyDict_Contains(infos.ptr(), key->ptr()) == 1)
                PyDict_DelItem(infos.ptr(), key->ptr());
        g.finalsGiven = false;
    }
    // step() and recv() give the tuple of five, reset() the pair without rewards and flags.
    if (withFlags) {
        bool anyEnded = false;
        for (std::size_t r = 0; r < rows && !anyEnded; ++r)
            anyEnded = g.terminated.data()[r] || g.truncated.data()[r];
        if (anyEnded) addFinals(infos, voyages);
        g.finalsGiven = anyEnded;
        return py::make_tuple(g.observation, g.rewards, g.terminated, g.truncated, infos);
    }
    return py::make_tuple(g.observation, infos);
}

// The last observation and info of each episode that ended in the step, as gymnasium's
// vector environments give them (None for the others), marked in _final_observation.
void VectorEnv::addFinals(py::dict& infos, const std::vector<std::size_t>& voyages) {
    const Names& n = names();
    const std::size_t rows = voyages.size();
    py::list finalObservation(rows), finalInfos(rows);
    FlagArray ended(static_cast<py::ssize_t>(rows));
    for (std::size_t r = 0; r < rows; ++r) {
        // Looked up by voyage, while the lists and the mask are filled by row.
        const std::optional<VoyageMoment>& last = batch_->episodeEnd(voyages[r]);
        ended.mutable_data()[r] = last.has_value();
        if (!last) {
            finalObservation[r] = py::none();
            finalInfos[r] = py::none();
            continue;
        }
        // New arrays with copies of the cells, apart from the generation's buffers, which already
        // show the episode that follows.
        ByteArray chars({voyageScreenRows, voyageScreenCols});
        ByteArray colors({voyageScreenRows, voyageScreenCols});
        std::copy(last->characters.begin(), last->characters.end(), chars.mutable_data());
        std::copy(last->colours.begin(), last->colours.end(), colors.mutable_data());
        CountArray cursor(2);
        cursor.mutable_data()[0] = last->cursorRow;
        cursor.mutable_data()[1] = last->cursorCol;
        py::dict o;
        o[n.chars] = chars;
        o[n.colors] = colors;
        o[n.cursor] = cursor;
        finalObservation[r] = o;
        finalInfos[r] = finalInfo(*last);
    }
    infos[n.finalObservation] = finalObservation;
    infos[n.finalInfo] = finalInfos;
    infos[n.finalObservationMask] = ended;
    infos[n.finalInfoMask] = ended;
}

py::tuple VectorEnv::reset(const py::object& seed, const py::object& options) {
    InUse use(busy_, "the VectorEnv");
    VoyageBatch& voyages = batch();
    if (!options.is_none() && !py::isinstance<py::dict>(options))
        throw py::type_error("options are a dict (none are read) or None");
    std::vector<long> seeds(size_);
    if (seed.is_none()) {
        // The upper bound of integers() is left out of the draw, so each seed is below galaxies.
        py::object drawn = npRandom().attr("integers")(0, galaxies, size_);
        for (std::size_t i = 0; i < size_; ++i)
            seeds[i] = py::cast<long>(drawn[py::int_(i)]);
    } else if (PyIndex_Check(seed.ptr()) && !PyBool_Check(seed.ptr())) {
        // Voyage i at seed + i, as gymnasium seeds the i-th of its environments.
        const long first = seedOf(seed);
        // With 4 voyages the first seed may be at most 8388604: the sum is then 8388608, which is
        // not past galaxies, and the last voyage gets 8388607.
        if (first + static_cast<long>(size_) > galaxies)
            throw py::value_error("the seeds " + std::to_string(first) + " to " +
                                  std::to_string(first + static_cast<long>(size_) - 1) +
                                  " go past the last galaxy, " + std::to_string(galaxies - 1));
        for (std::size_t i = 0; i < size_; ++i)
            seeds[i] = first + static_cast<long>(i);
        // The seed is kept and the generator dropped, to be made from it when next wanted. A list
        // of seeds leaves both as they were.
        npSeed_ = first;
        npRandom_ = py::object();
    } else if (py::isinstance<py::str>(seed) || py::isinstance<py::bytes>(seed) ||
               !py::isinstance<py::sequence>(seed)) {
        throw py::type_error("a seed is an int, a list of one int a voyage, or None; not " +
                             std::string(py::str(py::type::of(seed).attr("__name__"))));
    } else {
        const py::sequence each = py::reinterpret_borrow<py::sequence>(seed);
        if (each.size() != size_)
            throw py::value_error("reset wants one seed a voyage: " + std::to_string(size_) +
                                  ", not " + std::to_string(each.size()));
        for (std::size_t i = 0; i < size_; ++i)
            seeds[i] = seedOf(each[i]);
    }
    // Chosen after all the seeds are checked. From here to the end of the block the batch works on
    // C++ data alone; result() needs the GIL again, so it stands outside.
    Generation& g = fresh(size_);
    {
        py::gil_scoped_release free;
        voyages.reset(seeds, g.written);
    }
    return result(g, everyVoyage_, false);
}

py::tuple VectorEnv::step(const py::object& answers) {
    InUse use(busy_, "the VectorEnv");
    VoyageBatch& voyages = batch();
    // Copies the answers and checks their number before any voyage moves, so a bad list leaves the
    // batch where it was.
    const std::vector<std::string> texts = answersOf(answers, size_);
    Generation& g = fresh(size_);
    {
        py::gil_scoped_release free;
        voyages.step(texts, g.written);
    }
    return result(g, everyVoyage_, true);
}

void VectorEnv::send(const py::object& answers, const py::object& envIds) {
    InUse use(busy_, "the VectorEnv");
    VoyageBatch& voyages = batch();
    std::vector<std::size_t> ids;
    // A negative id is no voyage, as one past the batch is.
    const auto take = [&](std::int64_t id) {
        // Tested before the cast, which would turn -1 into a huge unsigned number and spoil the
        // message.
        if (id < 0)
            throw py::index_error("no voyage " + std::to_string(id) + " in a batch of " +
                                  std::to_string(everyVoyage_.size()));
        ids.push_back(static_cast<std::size_t>(id));
    };
    if (envIds.is_none()) {
        ids = everyVoyage_;
    } else if (py::isinstance<py::array>(envIds) &&
               (py::reinterpret_borrow<py::array>(envIds).dtype().kind() == 'i' ||
                py::reinterpret_borrow<py::array>(envIds).dtype().kind() == 'u')) {
        // The env_id array recv gave, read as it lies rather than an int at a time.
        const auto given =
            py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(envIds);
        // Just integer arrays come this way, because forcecast would cut 1.5 to 1 without a word.
        // A failed conversion gives a null array, hence the first test.
        if (!given || given.ndim() != 1) throw py::type_error("env_ids is one row of voyages' ids");
        for (const std::int64_t id :
             std::span(given.data(), static_cast<std::size_t>(given.size())))
            take(id);
    } else {
        for (const py::handle id : py::iterable(envIds))
            take(py::cast<std::int64_t>(id));
    }
    // One answer for each id, in the same order: answer k goes to voyage ids[k].
    const std::vector<std::string> texts = answersOf(answers, ids.size());
    py::gil_scoped_release free;
    voyages.send(texts, ids);
}

py::tuple VectorEnv::recv() {
    InUse use(busy_, "the VectorEnv");
    VoyageBatch& voyages = batch();
    // Waits for no more than were sent: with a batch_size of 4 and 3 in flight it takes 3, where
    // waiting for a fourth would not end. With none in flight it throws instead of waiting.
    const std::size_t count = std::min(batchSize_, voyages.inFlight());
    if (count == 0) throw std::logic_error("recv() waits for voyages sent: send() first");
    Generation& g = fresh(count);
    std::vector<std::size_t> came;
    {
        py::gil_scoped_release free;
        // came[r] is the voyage whose results lie in row r, which result() needs for its caches
        // and for env_id.
        came = voyages.receive(count, g.written);
    }
    return result(g, came, true);
}

}  // namespace quirdal::python
