// A batch steps its voyages on its threads as each voyage alone would step: every row it
// writes is what that voyage shows, an ended episode starts again from its seed with its last
// moment kept, voyages sent apart come back in the order they stood still, and bad use is
// refused before any voyage moves.
#include "engine/voyage_batch.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/voyage_fixture.h"

namespace quirdal::testing {
namespace {

BatchOptions optionsOf(std::optional<long> maxSteps, unsigned threads, bool pinned = false) {
    BatchOptions options;
    options.maxSteps = maxSteps;
    options.threads = threads;
    options.pinned = pinned;
    return options;
}

// Buffers for n rows, and the rows that point into them.
struct Buffers {
    explicit Buffers(std::size_t n)
        : characters(n * voyageScreenCells),
          colours(n * voyageScreenCells),
          cursor(2 * n),
          rewards(n),
          terminated(new bool[n]),
          truncated(new bool[n]),
          questions(n),
          prompts(n),
          texts(n),
          tones(n) {
        rows.characters = characters.data();
        rows.colours = colours.data();
        rows.cursor = cursor.data();
        rows.rewards = rewards.data();
        rows.terminated = terminated.get();
        rows.truncated = truncated.get();
        rows.questions = questions.data();
        rows.prompts = prompts.data();
        rows.texts = texts.data();
        rows.tones = tones.data();
#define QUIRDAL_TEST_COLUMN(name, member, Type)        \
    columns.member.resize(n* StatusCell<Type>::width); \
    rows.status.member = columns.member.data();
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_TEST_COLUMN)
#undef QUIRDAL_TEST_COLUMN
    }

    // Row r as a voyage's moment, and its status as the table's columns hold it.
    Moment moment(std::size_t r) const {
        Moment m;
        m.question = questions[r] == noQuestionAsked
                         ? std::nullopt
                         : std::optional(static_cast<QuestionKind>(questions[r]));
        m.text = texts[r];
        m.tones = tones[r];
        std::copy_n(characters.begin() + static_cast<long>(r * voyageScreenCells),
                    voyageScreenCells, m.characters.begin());
        std::copy_n(colours.begin() + static_cast<long>(r * voyageScreenCells), voyageScreenCells,
                    m.colours.begin());
        m.cursorRow = static_cast<int>(cursor[2 * r]);
        m.cursorCol = static_cast<int>(cursor[2 * r + 1]);
        return m;
    }
    VoyageStatus status(std::size_t r) const {
        VoyageStatus s;
        auto take = [&](auto& figure, const auto& column) {
            using Figure = std::decay_t<decltype(figure)>;
            if constexpr (std::is_same_v<Figure, StatusPosition>) {
                figure = {static_cast<int>(column[2 * r]), static_cast<int>(column[2 * r + 1])};
            } else {
                figure = static_cast<Figure>(column[r]);
            }
        };
#define QUIRDAL_TEST_TAKE(name, member, Type) take(s.member, columns.member);
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_TEST_TAKE)
#undef QUIRDAL_TEST_TAKE
        return s;
    }

    std::vector<std::uint8_t> characters, colours;
    std::vector<std::int64_t> cursor;
    std::vector<double> rewards;
    std::unique_ptr<bool[]> terminated, truncated;
    std::vector<std::uint8_t> questions;
    std::vector<std::string> prompts, texts;
    std::vector<std::vector<VoyageTone>> tones;
    struct {
#define QUIRDAL_TEST_STORE(name, member, Type) std::vector<StatusCell<Type>::type> member;
        QUIRDAL_VOYAGE_STATUS(QUIRDAL_TEST_STORE)
#undef QUIRDAL_TEST_STORE
    } columns;
    BatchRows rows;
};

// One voyage stepped alone as the batch steps each of its own: an episode to its end, then
// again from the seed.
struct Alone {
    Alone(long seed, long maxSteps) : seed(seed), maxSteps(maxSteps), voyage(seed) {}
    void step(const std::string& answer) {
        const int before = voyage.status().klingonsDestroyed;
        voyage.answer(answer);
        ++steps;
        reward = stepReward(voyage, before);
        terminated = voyage.outcome().has_value() || voyage.ended();
        truncated = !terminated && steps >= maxSteps;
        end.reset();
        if (terminated || truncated) {
            end = momentOf(voyage);
            voyage = Voyage(seed);
            steps = 0;
        }
    }
    long seed, maxSteps;
    Voyage voyage;
    long steps = 0;
    float reward = 0;
    bool terminated = false, truncated = false;
    std::optional<Moment> end;
};

void expectRowIs(const Buffers& buffers, std::size_t row, const Alone& alone,
                 const std::string& where) {
    ASSERT_EQ(buffers.moment(row), momentOf(alone.voyage)) << where;
    EXPECT_EQ(buffers.status(row), alone.voyage.status()) << where;
    EXPECT_EQ(buffers.prompts[row], alone.voyage.ended() ? "" : alone.voyage.prompt()) << where;
    EXPECT_EQ(buffers.rewards[row], alone.reward) << where;
    EXPECT_EQ(buffers.terminated[row], alone.terminated) << where;
    EXPECT_EQ(buffers.truncated[row], alone.truncated) << where;
}

TEST(VoyageBatch, StepsEachVoyageAsItWouldStepAlone) {
    const std::vector<long> seeds = {0, 5, 77, 300, 1234, 9, 40000};
    for (const unsigned threads : {1u, 3u, 8u}) {
        VoyageBatch batch(seeds.size(), optionsOf(60, threads));
        EXPECT_EQ(batch.threads(), std::min<std::size_t>(threads, seeds.size()));
        std::vector<Alone> alone;
        std::vector<RandomCaptain> captains;
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            alone.emplace_back(seeds[i], 60);
            captains.emplace_back(static_cast<unsigned>(i));
        }
        Buffers buffers(seeds.size());
        batch.reset(seeds, buffers.rows);
        int ended = 0;
        for (int step = 0; step < 300; ++step) {
            const std::string where =
                std::to_string(threads) + " threads, step " + std::to_string(step) + ", voyage ";
            std::vector<std::string> answers;
            for (std::size_t i = 0; i < seeds.size(); ++i) {
                expectRowIs(buffers, i, alone[i], where + std::to_string(i));
                answers.push_back(captains[i].answer(alone[i].voyage.question()));
            }
            batch.step(answers, buffers.rows);
            for (std::size_t i = 0; i < seeds.size(); ++i) {
                alone[i].step(answers[i]);
                const auto& end = batch.episodeEnd(i);
                ASSERT_EQ(end.has_value(), alone[i].end.has_value()) << where << i;
                if (!end) continue;
                ++ended;
                Moment last;
                last.question = end->question;
                last.text = end->text;
                last.tones = end->tones;
                last.characters = end->characters;
                last.colours = end->colours;
                last.cursorRow = end->cursorRow;
                last.cursorCol = end->cursorCol;
                EXPECT_EQ(last, *alone[i].end) << where << i;
            }
        }
        EXPECT_GT(ended, static_cast<int>(seeds.size())) << threads << " threads";
    }
}

TEST(VoyageBatch, VoyagesSentApartComeBackAsTheyStandStill) {
    constexpr std::size_t n = 6;
    VoyageBatch batch(n, optionsOf(1000, 4));
    Buffers buffers(n);
    std::vector<long> seeds(n);
    std::vector<Alone> alone;
    std::vector<RandomCaptain> captains;
    for (std::size_t i = 0; i < n; ++i) {
        seeds[i] = static_cast<long>(i * 101);
        alone.emplace_back(seeds[i], 1000);
        captains.emplace_back(static_cast<unsigned>(i + 50));
    }
    batch.reset(seeds, buffers.rows);
    // Odd voyages and even ones sent in turns, received a few at a time.
    for (int round = 0; round < 100; ++round) {
        std::vector<std::size_t> sent;
        std::vector<std::string> answers;
        for (std::size_t i = round % 2; i < n; i += 2) {
            sent.push_back(i);
            answers.push_back(captains[i].answer(alone[i].voyage.question()));
            alone[i].step(answers.back());
        }
        batch.send(answers, sent);
        EXPECT_EQ(batch.inFlight(), sent.size());
        std::vector<std::size_t> came = batch.receive(1, buffers.rows);
        ASSERT_EQ(came.size(), 1u);
        expectRowIs(buffers, 0, alone[came[0]], "round " + std::to_string(round));
        const std::vector<std::size_t> rest = batch.receive(sent.size() - 1, buffers.rows);
        for (std::size_t row = 0; row < rest.size(); ++row)
            expectRowIs(buffers, row, alone[rest[row]], "round " + std::to_string(round));
        came.insert(came.end(), rest.begin(), rest.end());
        std::sort(came.begin(), came.end());
        EXPECT_EQ(came, sent);
        EXPECT_EQ(batch.inFlight(), 0u);
    }
}

TEST(VoyageBatch, RefusesBadUseBeforeAnyVoyageMoves) {
    VoyageBatch batch(3, optionsOf(std::nullopt, 2));
    Buffers buffers(3);
    const std::vector<std::string> keys = {"k", "k", "k"};
    EXPECT_THROW(batch.step(keys, buffers.rows), std::logic_error) << "before a reset";
    EXPECT_THROW(batch.reset(std::vector<long>{1, 2}, buffers.rows), std::invalid_argument);
    EXPECT_THROW(batch.reset(std::vector<long>{1, -2, 3}, buffers.rows), std::invalid_argument);
    batch.reset(std::vector<long>{1, 2, 3}, buffers.rows);
    const struct {
        const char* what;
        std::vector<std::string> answers;
    } refused[] = {
        {"too few", {"k", "k"}},
        {"too many", {"k", "k", "k", "k"}},
        {"two keys at the title", {"k", "kk", "k"}},
        {"no key", {"k", "k", ""}},
    };
    for (const auto& c : refused)
        EXPECT_THROW(batch.step(c.answers, buffers.rows), std::invalid_argument) << c.what;
    // Had a refused step moved a voyage, it would be past the title.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(batch.voyage(i).question(), QuestionKind::TitleKey) << i;

    const std::vector<std::size_t> first = {0};
    batch.send(std::vector<std::string>{"k"}, first);
    EXPECT_THROW(batch.send(std::vector<std::string>{"n"}, first), std::logic_error)
        << "a voyage sent twice";
    EXPECT_THROW(batch.step(keys, buffers.rows), std::logic_error) << "a step while one is sent";
    EXPECT_THROW(batch.receive(2, buffers.rows), std::logic_error) << "more than are sent";
    EXPECT_THROW(batch.voyage(0), std::logic_error) << "a voyage while it is sent";
    const std::vector<std::size_t> twice = {1, 1};
    EXPECT_THROW(batch.send(std::vector<std::string>{"k", "k"}, twice), std::invalid_argument);
    const std::vector<std::size_t> beyond = {3};
    EXPECT_THROW(batch.send(std::vector<std::string>{"k"}, beyond), std::out_of_range);
    EXPECT_EQ(batch.receive(1, buffers.rows), first);
    EXPECT_EQ(batch.voyage(0).question(), QuestionKind::InstructionsOffer);
    EXPECT_EQ(batch.voyage(1).question(), QuestionKind::TitleKey);
    EXPECT_THROW(VoyageBatch(0, BatchOptions()), std::invalid_argument);
    EXPECT_THROW(VoyageBatch(2, optionsOf(0, 1)), std::invalid_argument);
}

// A thread that cannot be started is an error, not an abort: those started are stopped and
// joined before it is thrown.
TEST(VoyageBatch, AThreadThatCannotStartIsRefusedAndTheOthersJoined) {
    std::atomic<int> running{0}, started{0};
    auto failingAt = [&](int fails) {
        return [&, fails](std::function<void()> body) {
            if (started == fails)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again),
                    "cannot start a thread");
            ++started;
            return std::thread([&, body = std::move(body)] {
                ++running;
                body();
                --running;
            });
        };
    };
    for (const int fails : {0, 1, 5}) {
        started = 0;
        BatchOptions options = optionsOf(std::nullopt, 8);
        options.startThread = failingAt(fails);
        EXPECT_THROW(VoyageBatch(16, options), std::system_error) << fails;
        EXPECT_EQ(started, fails);
        EXPECT_EQ(running, 0) << "every thread started has been joined";
    }
}

// The processors a thread of this process may run on, as the kernel lists them.
std::vector<std::string> threadsProcessors() {
    std::vector<std::string> lists;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Cpus_allowed_list:", 0) == 0) lists.push_back(line.substr(18));
    }
    return lists;
}

TEST(VoyageBatch, PinnedThreadsEachKeepToOneProcessor) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor";
    auto pinnedThreads = [] {
        int pinned = 0;
        for (std::string list : threadsProcessors()) {
            list.erase(0, list.find_first_not_of(" \t"));
            if (list.find_first_of(",-") == std::string::npos) ++pinned;
        }
        return pinned;
    };
    const int before = pinnedThreads();
    VoyageBatch batch(8, optionsOf(std::nullopt, 4, true));
    // Each thread pins itself as it starts.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pinnedThreads() < before + 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pinnedThreads(), before + 3);
    VoyageBatch unpinned(8, optionsOf(std::nullopt, 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pinnedThreads(), before + 3);
}

double processSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// The threads watch for the next round a moment, then sleep: a batch left standing between
// rounds (its caller thinking, or gone to other work) costs no processor time, however many
// threads it has, and its next round is stepped as ever.
TEST(VoyageBatch, ThreadsLeftWithoutWorkSleep) {
    constexpr std::size_t n = 16;
    VoyageBatch batch(n, optionsOf(std::nullopt, 8));
    Buffers buffers(n);
    const std::vector<long> seeds(n, 3);
    batch.reset(seeds, buffers.rows);
    const std::vector<std::string> keys(n, "k");
    batch.step(keys, buffers.rows);
    const double before = processSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Seven threads that never slept would have used 2.1 s of it.
    EXPECT_LT(processSeconds() - before, 0.1);
    const std::vector<std::string> noInstructions(n, "n");
    batch.step(noInstructions, buffers.rows);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(batch.voyage(i).question(), QuestionKind::Skill) << i;
}

}  // namespace
}  // namespace quirdal::testing
