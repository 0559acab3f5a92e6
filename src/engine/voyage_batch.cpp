#include "engine/voyage_batch.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace quirdal {

VoyageMoment voyageMoment(const Voyage& voyage) {
    VoyageMoment moment;
    voyage.screen(moment.characters.data(), moment.colours.data());
    moment.cursorRow = voyage.cursorRow();
    moment.cursorCol = voyage.cursorColumn();
    if (!voyage.ended()) {
        moment.question = voyage.question();
        moment.prompt = voyage.prompt();
    }
    moment.text = voyage.text();
    moment.tones = voyage.tones();
    moment.status = voyage.status();
    moment.outcome = voyage.outcome();
    return moment;
}

namespace {

bool atTheTitle(const Voyage& voyage) {
    return !voyage.ended() && voyage.question() == QuestionKind::TitleKey;
}

float rewardOf(const Voyage& voyage, int destroyedBefore, int destroyedNow) {
    return atTheTitle(voyage) ? 0.0f : static_cast<float>(destroyedNow - destroyedBefore);
}

}  // namespace

float stepReward(const Voyage& voyage, int destroyedBefore) {
    return rewardOf(voyage, destroyedBefore, voyage.status().klingonsDestroyed);
}

namespace {

// A moment's wait that leaves the core to its other hardware thread.
void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// A voyage's memory (its game, screen, snapshot and stack pages: some 20 kB) is in the caches of
// the core that last stepped it; stepped from another core it costs ten times a step taken
// there. So each thread steps its own share of the voyages round after round, and takes from
// another's only when that one is this late: a thread put aside by the machine (other
// programs take the processors) delays a round by this much at most.
constexpr std::chrono::microseconds lateShare{100};

// A thread woken starts some tens of microseconds late (20 to 60 here, far more on a busy
// machine), and 64 voyages are a round's work of about that: unless told otherwise, a batch has
// a thread of its own for every 64 voyages, the caller's among them, 8 at most.
constexpr std::size_t voyagesPerThread = 64;

// A thread out of work watches for the next round this long before it sleeps: the caller's
// turn between two rounds (its agent's answers, the results given to its language) is some
// tens of microseconds, less than a woken thread takes to start. A thread whose last wait was
// longer than this sleeps at once: a slow caller costs no processor time.
constexpr std::chrono::microseconds watchForRound{100};

// A count that threads wait on to change, asleep in the kernel: no spinning, no yielding.
class Doorbell {
  public:
    std::uint32_t ticket() const { return rung_.load(std::memory_order_acquire); }
    // Wakes at most `sleepers` of those waiting.
    void ring(int sleepers = INT_MAX) {
        rung_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers > 0 && waiting_.load(std::memory_order_seq_cst) > 0)
            futex(FUTEX_WAKE_PRIVATE, static_cast<std::uint32_t>(sleepers));
    }
    // Whether the bell rings since `ticket` within `most`, watched without sleeping.
    bool ringsWithin(std::uint32_t ticket, std::chrono::microseconds most) const {
        const auto until = std::chrono::steady_clock::now() + most;
        while (rung_.load(std::memory_order_acquire) == ticket) {
            for (int i = 0; i < 32; ++i)
                pause();
            if (std::chrono::steady_clock::now() > until) return false;
        }
        return true;
    }
    // Returns once the bell has rung since `ticket` (at once when it has already), or once
    // `most` has passed when given.
    void wait(std::uint32_t ticket, std::optional<std::chrono::microseconds> most = {}) {
        timespec timeout{};
        if (most) timeout.tv_nsec = static_cast<long>(most->count()) * 1000;
        waiting_.fetch_add(1, std::memory_order_seq_cst);
        while (rung_.load(std::memory_order_seq_cst) == ticket)
            if (futex(FUTEX_WAIT_PRIVATE, ticket, most ? &timeout : nullptr) != 0 &&
                errno == ETIMEDOUT)
                break;
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }

  private:
    long futex(int operation, std::uint32_t value, const timespec* timeout = nullptr) {
        static_assert(sizeof(rung_) == sizeof(std::uint32_t) &&
                      decltype(rung_)::is_always_lock_free);
        return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&rung_), operation, value,
                         timeout, nullptr, 0);
    }
    std::atomic<std::uint32_t> rung_{0};
    std::atomic<int> waiting_{0};
};

// One row of a voyage's own, where a step sent apart from the others leaves what it shows
// until it is received.
struct StagedRow {
    StagedRow() {
        rows.characters = characters.data();
        rows.colours = colours.data();
        rows.cursor = cursor.data();
        rows.rewards = &reward;
        rows.terminated = &terminated;
        rows.truncated = &truncated;
        rows.questions = &question;
        rows.prompts = &prompt;
        rows.texts = &text;
        rows.tones = &tones;
#define QUIRDAL_STATUS_STAGED(name, member, Type) rows.status.member = status.member.data();
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_STATUS_STAGED)
#undef QUIRDAL_STATUS_STAGED
    }
    StagedRow(const StagedRow&) = delete;

    std::array<std::uint8_t, voyageScreenCells> characters{}, colours{};
    std::array<std::int64_t, 2> cursor{};
    double reward = 0;
    bool terminated = false, truncated = false;
    std::uint8_t question = noQuestionAsked;
    std::string prompt, text;
    std::vector<VoyageTone> tones;
    struct {
#define QUIRDAL_STATUS_CELLS(name, member, Type) \
    std::array<StatusCell<Type>::type, StatusCell<Type>::width> member{};
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_STATUS_CELLS)
#undef QUIRDAL_STATUS_CELLS
    } status;
    BatchRows rows;
};

template <typename Cell>
void putCell(Cell* column, std::size_t row, const Cell& value) {
    if (column) column[row] = value;
}
void putFigure(double* column, std::size_t row, float value) {
    putCell(column, row, static_cast<double>(value));
}
void putFigure(std::int64_t* column, std::size_t row, int value) {
    putCell(column, row, static_cast<std::int64_t>(value));
}
void putFigure(std::int64_t* column, std::size_t row, const StatusPosition& place) {
    if (!column) return;
    column[2 * row] = place.row;
    column[2 * row + 1] = place.col;
}
void putFigure(std::string* column, std::size_t row, const std::string& word) {
    putCell(column, row, word);
}

void putStatus(const StatusColumns& columns, std::size_t row, const VoyageStatus& status) {
#define QUIRDAL_STATUS_PUT(name, member, Type) putFigure(columns.member, row, status.member);
    QUIRDAL_VOYAGE_STATUS(QUIRDAL_STATUS_PUT)
#undef QUIRDAL_STATUS_PUT
}

template <typename Cell>
void copyCells(const Cell* from, std::size_t fromRow, Cell* to, std::size_t toRow,
               std::size_t width) {
    if (!from || !to) return;
    std::copy(from + fromRow * width, from + (fromRow + 1) * width, to + toRow * width);
}

void copyRow(const BatchRows& from, std::size_t fromRow, const BatchRows& to, std::size_t toRow) {
    copyCells(from.characters, fromRow, to.characters, toRow, voyageScreenCells);
    copyCells(from.colours, fromRow, to.colours, toRow, voyageScreenCells);
    copyCells(from.cursor, fromRow, to.cursor, toRow, 2);
    copyCells(from.rewards, fromRow, to.rewards, toRow, 1);
    copyCells(from.terminated, fromRow, to.terminated, toRow, 1);
    copyCells(from.truncated, fromRow, to.truncated, toRow, 1);
    copyCells(from.questions, fromRow, to.questions, toRow, 1);
    copyCells(from.prompts, fromRow, to.prompts, toRow, 1);
    copyCells(from.texts, fromRow, to.texts, toRow, 1);
    copyCells(from.tones, fromRow, to.tones, toRow, 1);
#define QUIRDAL_STATUS_COPY(name, member, Type) \
    copyCells(from.status.member, fromRow, to.status.member, toRow, StatusCell<Type>::width);
    QUIRDAL_VOYAGE_STATUS(QUIRDAL_STATUS_COPY)
#undef QUIRDAL_STATUS_COPY
}

}  // namespace

// What the batch keeps of one voyage, on a cache line of its own: each is stepped by one
// thread at a time, and neighbours by others.
struct alignas(64) BatchVoyage {
    enum class Work { Answer, Reset };

    std::optional<Voyage> voyage;
    long seed = 0;
    long steps = 0;
    VoyageStatus status;
    float reward = 0;
    bool terminated = false, truncated = false;
    std::optional<VoyageMoment> end;

    // The work it was sent, and whether it is out with the threads.
    Work work = Work::Answer;
    std::string answer;
    bool sent = false;
    std::exception_ptr failure;
    std::unique_ptr<StagedRow> staged;
    // Its prompt as the screen holds it, and each kind of question's as the screen held it and
    // as text, made again only when the bytes change: a voyage asks each kind with much the
    // same prompt.
    struct PromptShown {
        std::string cp437, text;
    };
    std::string promptBytes;
    std::vector<PromptShown> prompts;
};

struct VoyageBatch::Threads {
    Threads(std::size_t voyages, BatchOptions options);
    ~Threads() { stop(); }

    void start(unsigned count);
    void stop();
    void serve(unsigned thread);
    void pinTo(unsigned thread) const;

    // Hands the voyages to the threads that own them, waking those asleep (the caller's own
    // share is the caller's when it goes on to step).
    void dispatch(std::span<const std::size_t> voyages, bool callerSteps);
    // A voyage sent that no thread has taken yet: one of `thread`'s own, or another's once
    // that one is late.
    std::optional<std::size_t> claim(std::size_t thread);
    bool othersLate() const { return now() - dispatchedAt() > lateShare; }
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::time_point dispatchedAt() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(dispatched.load(std::memory_order_acquire)));
    }
    void work(std::size_t voyage);
    // Tells the receiver these voyages stand still again.
    void publish(std::span<const std::size_t> voyages);
    void advance(BatchVoyage& slot);
    void putRow(const BatchRows& rows, std::size_t row, BatchVoyage& slot);
    std::optional<std::size_t> takeDone();
    bool doneSoon(std::uint32_t ticket) const;
    // Waits for `count` voyages to come to stand, stepping what is left itself meanwhile:
    // `came` holds them in the order they came.
    void await(std::size_t count);
    void rethrowFailures(std::span<const std::size_t> voyages);
    void wholeRound(const BatchRows& rows);

    BatchOptions options;
    std::vector<BatchVoyage> slots;
    // Rows to write into directly, for a whole step or reset; otherwise each voyage's own.
    const BatchRows* direct = nullptr;

    // The voyages sent, a ring a thread: voyage i is always sent to the thread that owns it
    // (a share of neighbours each), so that a voyage's memory stays in its thread's caches
    // step after step; a thread out of work takes what the others have not taken yet.
    struct Share {
        std::vector<std::size_t> ring;
        alignas(64) std::atomic<std::uint64_t> claimed{0};
        alignas(64) std::atomic<std::uint64_t> published{0};
    };
    std::vector<Share> shares;
    std::size_t owner(std::size_t voyage) const { return voyage * shares.size() / slots.size(); }
    // The voyages that came to stand, a ring of ids + 1 (0: not written yet).
    std::unique_ptr<std::atomic<std::size_t>[]> done;
    alignas(64) std::atomic<std::uint64_t> doneWritten{0};
    // How many voyages will have come to stand when the receiver has what it waits for.
    alignas(64) std::atomic<std::uint64_t> awaited{0};
    std::uint64_t doneTaken = 0;
    std::size_t inFlight = 0;

    Doorbell workBell, doneBell;
    // Every voyage in order; the rings' ends as a dispatch fills them; what came to stand.
    std::vector<std::size_t> every;
    std::vector<std::uint64_t> ends;
    std::vector<std::size_t> came;
    std::atomic<bool> closing{false};
    // When voyages were last sent, as the steady clock counts (read by every thread).
    std::atomic<std::chrono::steady_clock::rep> dispatched{0};
    std::vector<std::thread> workers;
    std::vector<int> processors;
};

VoyageBatch::Threads::Threads(std::size_t voyages, BatchOptions chosen)
    : options(std::move(chosen)), slots(voyages), done(new std::atomic<std::size_t>[voyages]) {
    for (std::size_t i = 0; i < voyages; ++i) {
        done[i].store(0, std::memory_order_relaxed);
        every.push_back(i);
    }
    if (options.pinned) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    }
}

void VoyageBatch::Threads::start(unsigned count) {
    shares = std::vector<Share>(count);
    for (std::size_t voyage = 0; voyage < slots.size(); ++voyage)
        shares[owner(voyage)].ring.push_back(voyage);
    auto starter = options.startThread;
    if (!starter) starter = [](std::function<void()> body) { return std::thread(std::move(body)); };
    try {
        for (unsigned thread = 1; thread < count; ++thread)
            workers.push_back(starter([this, thread] { serve(thread); }));
    } catch (...) {
        stop();
        throw;
    }
}

void VoyageBatch::Threads::stop() {
    closing.store(true);
    workBell.ring();
    for (std::thread& worker : workers)
        if (worker.joinable()) worker.join();
    workers.clear();
}

void VoyageBatch::Threads::pinTo(unsigned thread) const {
    if (processors.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processors[thread % processors.size()], &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

void VoyageBatch::Threads::serve(unsigned thread) {
    pinTo(thread);
    std::vector<std::size_t> finished;
    finished.reserve(slots.size());
    bool watching = true;
    for (;;) {
        const std::uint32_t ticket = workBell.ticket();
        if (closing.load()) return;
        if (const auto voyage = claim(thread)) {
            work(*voyage);
            finished.push_back(*voyage);
            continue;
        }
        // What it stepped is told once it has run out of work: one count shared by the
        // threads is touched once a round, not once a voyage.
        if (!finished.empty()) {
            publish(finished);
            finished.clear();
            continue;
        }
        const auto ranOut = now();
        if (watching && workBell.ringsWithin(ticket, watchForRound)) continue;
        workBell.wait(ticket);
        // Watched again once the caller came back within the time watched (however long
        // the thread took to wake).
        watching = dispatchedAt() - ranOut < watchForRound;
    }
}

void VoyageBatch::Threads::publish(std::span<const std::size_t> voyages) {
    const std::uint64_t at = doneWritten.fetch_add(voyages.size(), std::memory_order_seq_cst);
    for (std::size_t k = 0; k < voyages.size(); ++k)
        done[(at + k) % slots.size()].store(voyages[k] + 1, std::memory_order_release);
    // The receiver is woken once what it waits for is all there.
    if (at + voyages.size() >= awaited.load(std::memory_order_seq_cst)) doneBell.ring(1);
}

void VoyageBatch::Threads::dispatch(std::span<const std::size_t> voyages, bool callerSteps) {
    ends.resize(shares.size());
    for (std::size_t t = 0; t < shares.size(); ++t)
        ends[t] = shares[t].published.load(std::memory_order_relaxed);
    for (const std::size_t voyage : voyages) {
        slots[voyage].sent = true;
        const std::size_t t = owner(voyage);
        shares[t].ring[ends[t]++ % shares[t].ring.size()] = voyage;
    }
    inFlight += voyages.size();
    int wake = 0;
    for (std::size_t t = 0; t < shares.size(); ++t) {
        if (ends[t] == shares[t].published.load(std::memory_order_relaxed)) continue;
        shares[t].published.store(ends[t], std::memory_order_release);
        if (t != 0 || !callerSteps) ++wake;
    }
    dispatched.store(now().time_since_epoch().count(), std::memory_order_release);
    workBell.ring(wake);
}

namespace {

std::optional<std::size_t> claimFrom(std::atomic<std::uint64_t>& claimed,
                                     const std::atomic<std::uint64_t>& published,
                                     const std::vector<std::size_t>& ring) {
    std::uint64_t next = claimed.load(std::memory_order_relaxed);
    while (next < published.load(std::memory_order_acquire)) {
        // A voyage stays in its place until it is stepped: a ring never holds more than each
        // of its voyages once.
        const std::size_t voyage = ring[next % ring.size()];
        if (claimed.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) return voyage;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> VoyageBatch::Threads::claim(std::size_t thread) {
    for (std::size_t k = 0; k < shares.size(); ++k) {
        if (k == 1 && !othersLate()) break;
        Share& share = shares[(thread + k) % shares.size()];
        if (share.ring.empty()) continue;
        if (const auto voyage = claimFrom(share.claimed, share.published, share.ring))
            return voyage;
    }
    return std::nullopt;
}

void VoyageBatch::Threads::work(std::size_t voyage) {
    BatchVoyage& slot = slots[voyage];
    try {
        if (slot.work == BatchVoyage::Work::Reset) {
            slot.voyage.emplace(slot.seed, options.dataDirectory);
            slot.steps = 0;
            slot.status = slot.voyage->status();
            slot.reward = 0;
            slot.terminated = slot.truncated = false;
            slot.end.reset();
        } else {
            advance(slot);
        }
        if (direct) {
            putRow(*direct, voyage, slot);
        } else {
            if (!slot.staged) slot.staged = std::make_unique<StagedRow>();
            putRow(slot.staged->rows, 0, slot);
        }
    } catch (...) {
        slot.failure = std::current_exception();
    }
}

void VoyageBatch::Threads::advance(BatchVoyage& slot) {
    Voyage& voyage = *slot.voyage;
    const int before = slot.status.klingonsDestroyed;
    voyage.answer(slot.answer);
    ++slot.steps;
    slot.status = voyage.status();
    slot.reward = rewardOf(voyage, before, slot.status.klingonsDestroyed);
    slot.terminated = voyage.outcome().has_value() || voyage.ended();
    slot.truncated = !slot.terminated && options.maxSteps && slot.steps >= *options.maxSteps;
    slot.end.reset();
    if (slot.terminated || slot.truncated) {
        slot.end = voyageMoment(voyage);
        slot.voyage.emplace(slot.seed, options.dataDirectory);
        slot.steps = 0;
        slot.status = slot.voyage->status();
    }
}

void VoyageBatch::Threads::putRow(const BatchRows& rows, std::size_t row, BatchVoyage& slot) {
    const Voyage& voyage = *slot.voyage;
    if (rows.characters && rows.colours)
        voyage.screen(rows.characters + row * voyageScreenCells,
                      rows.colours + row * voyageScreenCells);
    if (rows.cursor) {
        rows.cursor[2 * row] = voyage.cursorRow();
        rows.cursor[2 * row + 1] = voyage.cursorColumn();
    }
    putCell(rows.rewards, row, static_cast<double>(slot.reward));
    putCell(rows.terminated, row, slot.terminated);
    putCell(rows.truncated, row, slot.truncated);
    const bool asks = !voyage.ended();
    putCell(rows.questions, row,
            asks ? static_cast<std::uint8_t>(voyage.question()) : noQuestionAsked);
    if (rows.prompts && asks) {
        voyage.promptBytes(slot.promptBytes);
        const auto kind = static_cast<std::size_t>(voyage.question());
        if (kind >= slot.prompts.size()) slot.prompts.resize(kind + 1);
        auto& shown = slot.prompts[kind];
        if (slot.promptBytes != shown.cp437 || shown.text.empty()) {
            shown.text = voyage.prompt();
            shown.cp437 = slot.promptBytes;
        }
        rows.prompts[row] = shown.text;
    } else if (rows.prompts) {
        rows.prompts[row].clear();
    }
    if (rows.texts) rows.texts[row] = voyage.text();
    if (rows.tones) rows.tones[row] = voyage.tones();
    putStatus(rows.status, row, slot.status);
}

std::optional<std::size_t> VoyageBatch::Threads::takeDone() {
    if (doneTaken >= doneWritten.load(std::memory_order_seq_cst)) return std::nullopt;
    std::atomic<std::size_t>& entry = done[doneTaken % slots.size()];
    // Counted before it is written: the writer is a few instructions from it.
    std::size_t written = entry.load(std::memory_order_acquire);
    while (written == 0)
        written = entry.load(std::memory_order_acquire);
    entry.store(0, std::memory_order_relaxed);
    ++doneTaken;
    slots[written - 1].sent = false;
    --inFlight;
    return written - 1;
}

// The voyages still out are being stepped by threads awake now, a step a few microseconds
// long: the caller watches for them a moment before it sleeps, as waking it would take longer.
bool VoyageBatch::Threads::doneSoon(std::uint32_t ticket) const {
    const auto until = now() + watchForRound;
    while (doneBell.ticket() == ticket &&
           doneWritten.load(std::memory_order_acquire) == doneTaken) {
        for (int i = 0; i < 32; ++i)
            pause();
        if (std::chrono::steady_clock::now() > until) return false;
    }
    return true;
}

void VoyageBatch::Threads::await(std::size_t count) {
    came.clear();
    // The threads' voyages still to come by the ring: fewer by each the caller steps itself.
    std::uint64_t awaiting = doneTaken + count;
    awaited.store(awaiting, std::memory_order_seq_cst);
    while (came.size() < count) {
        const std::uint32_t ticket = doneBell.ticket();
        if (const auto voyage = takeDone()) {
            came.push_back(*voyage);
        } else if (const auto left = claim(0)) {
            work(*left);
            slots[*left].sent = false;
            --inFlight;
            came.push_back(*left);
            awaited.store(--awaiting, std::memory_order_seq_cst);
        } else if (!doneSoon(ticket)) {
            // Awake again in time to take the shares of threads that are late.
            doneBell.wait(ticket, othersLate() ? std::optional<std::chrono::microseconds>()
                                               : std::optional(lateShare));
        }
    }
}

// Every voyage does its work, each writing its own row of `rows`; the caller steps its own
// share itself (a batch on one thread wakes nobody).
void VoyageBatch::Threads::wholeRound(const BatchRows& rows) {
    direct = &rows;
    dispatch(every, true);
    await(slots.size());
    direct = nullptr;
    rethrowFailures(every);
}

void VoyageBatch::Threads::rethrowFailures(std::span<const std::size_t> voyages) {
    std::exception_ptr first;
    for (const std::size_t voyage : voyages) {
        if (!first) first = slots[voyage].failure;
        slots[voyage].failure = nullptr;
    }
    if (first) std::rethrow_exception(first);
}

VoyageBatch::VoyageBatch(std::size_t voyages, BatchOptions options) {
    if (voyages < 1) throw std::invalid_argument("a batch holds at least one voyage");
    if (options.maxSteps && *options.maxSteps < 1)
        throw std::invalid_argument("max_steps is at least 1");
    unsigned threads = options.threads;
    if (threads == 0)
        threads = static_cast<unsigned>(
            std::min<std::size_t>({std::max(std::thread::hardware_concurrency(), 1u), 8,
                                   std::max<std::size_t>(1, voyages / voyagesPerThread)}));
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, voyages));
    threads_ = std::make_unique<Threads>(voyages, std::move(options));
    threads_->start(threads);
}

VoyageBatch::~VoyageBatch() = default;

std::size_t VoyageBatch::size() const {
    return threads_->slots.size();
}

unsigned VoyageBatch::threads() const {
    return static_cast<unsigned>(threads_->workers.size() + 1);
}

void VoyageBatch::reset(std::span<const long> seeds, const BatchRows& rows) {
    Threads& t = *threads_;
    if (seeds.size() != size())
        throw std::invalid_argument("a reset wants one seed a voyage: " + std::to_string(size()) +
                                    ", not " + std::to_string(seeds.size()));
    if (t.inFlight != 0) throw std::logic_error("voyages are still sent: receive them first");
    for (const long seed : seeds)
        if (seed < 0) throw std::invalid_argument("a seed is at least 0");
    for (std::size_t i = 0; i < size(); ++i) {
        t.slots[i].seed = seeds[i];
        t.slots[i].work = BatchVoyage::Work::Reset;
    }
    t.wholeRound(rows);
}

void VoyageBatch::check(std::span<const std::string> answers,
                        std::span<const std::size_t> voyages) const {
    const Threads& t = *threads_;
    if (answers.size() != voyages.size())
        throw std::invalid_argument("one answer a voyage: " + std::to_string(voyages.size()) +
                                    " voyages, " + std::to_string(answers.size()) + " answers");
    for (std::size_t k = 0; k < voyages.size(); ++k) {
        const std::size_t i = voyages[k];
        if (i >= size())
            throw std::out_of_range("no voyage " + std::to_string(i) + " in a batch of " +
                                    std::to_string(size()));
        const BatchVoyage& slot = t.slots[i];
        if (slot.sent)
            throw std::logic_error("voyage " + std::to_string(i) +
                                   " is still sent: receive it first");
        if (!slot.voyage) throw std::logic_error("reset the batch before it steps");
        try {
            slot.voyage->checkAnswer(answers[k]);
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument("voyage " + std::to_string(i) + ": " + error.what());
        }
    }
}

void VoyageBatch::step(std::span<const std::string> answers, const BatchRows& rows) {
    Threads& t = *threads_;
    if (t.inFlight != 0) throw std::logic_error("voyages are still sent: receive them first");
    if (answers.size() != size())
        throw std::invalid_argument("a step wants one answer a voyage: " + std::to_string(size()) +
                                    ", not " + std::to_string(answers.size()));
    check(answers, t.every);
    for (std::size_t i = 0; i < size(); ++i) {
        t.slots[i].answer.assign(answers[i]);
        t.slots[i].work = BatchVoyage::Work::Answer;
    }
    t.wholeRound(rows);
}

void VoyageBatch::send(std::span<const std::string> answers, std::span<const std::size_t> voyages) {
    Threads& t = *threads_;
    check(answers, voyages);
    std::vector<bool> named(size());
    for (const std::size_t voyage : voyages) {
        if (named[voyage])
            throw std::invalid_argument("voyage " + std::to_string(voyage) + " is sent twice");
        named[voyage] = true;
    }
    for (std::size_t k = 0; k < voyages.size(); ++k) {
        BatchVoyage& slot = t.slots[voyages[k]];
        slot.answer.assign(answers[k]);
        slot.work = BatchVoyage::Work::Answer;
    }
    t.dispatch(voyages, false);
}

std::vector<std::size_t> VoyageBatch::receive(std::size_t count, const BatchRows& rows) {
    Threads& t = *threads_;
    if (count > t.inFlight)
        throw std::logic_error("receive waits for " + std::to_string(count) + " voyages, but " +
                               std::to_string(t.inFlight) + " are sent");
    t.await(count);
    for (std::size_t row = 0; row < t.came.size(); ++row) {
        const BatchVoyage& slot = t.slots[t.came[row]];
        if (slot.staged) copyRow(slot.staged->rows, 0, rows, row);
    }
    t.rethrowFailures(t.came);
    return t.came;
}

std::size_t VoyageBatch::inFlight() const {
    return threads_->inFlight;
}

const Voyage& VoyageBatch::voyage(std::size_t i) const {
    const BatchVoyage& slot = threads_->slots.at(i);
    if (slot.sent) throw std::logic_error("voyage " + std::to_string(i) + " is still sent");
    if (!slot.voyage) throw std::logic_error("reset the batch before it steps");
    return *slot.voyage;
}

const std::optional<VoyageMoment>& VoyageBatch::episodeEnd(std::size_t i) const {
    voyage(i);
    return threads_->slots[i].end;
}

long VoyageBatch::seed(std::size_t i) const {
    return threads_->slots.at(i).seed;
}

long VoyageBatch::steps(std::size_t i) const {
    return threads_->slots.at(i).steps;
}

}  // namespace quirdal
