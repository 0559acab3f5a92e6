#include "engine/voyage_snapshot_bytes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "engine/voyage_run.h"
#include "journal/compact_journal.h"

namespace quirdal {

namespace {

// The pictures a sector can hold and the words the condition can be, as the bytes name them.
constexpr Glyph glyphs[] = {glyph::empty, glyph::enterprise,  glyph::klingon, glyph::starbase,
                            glyph::star,  glyph::deathPlanet, glyph::cruiser};
constexpr std::string_view conditions[] = {"", "GREEN", "YELLOW", "RED", "DOCKED"};

// Longest a step's output grows before its next question: the echo of the longest answer the
// game reads (three bytes a character at most), and a screen's worth of text many times over.
constexpr std::uint64_t longestText = 16u << 20;
constexpr std::uint64_t mostTones = 1u << 16;

[[noreturn]] void refuse(const std::string& why) {
    throw VoyageBytesError("the voyage's state holds " + why);
}

// A count as the compact journal writes it; bytes that stop inside one are no state.
std::uint64_t stateCount(std::string_view bytes, std::size_t& at) {
    try {
        return readCount(bytes, at);
    } catch (const JournalError& error) {
        throw VoyageBytesError(std::string("the voyage's state is cut short: ") + error.what());
    }
}

template <std::size_t N>
std::size_t indexOf(const std::string_view (&names)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return i;
    return N;
}

// Writes each field of the game's state; Reader reads them back in the same order, checked.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    void figure(const float& value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            out_ += static_cast<char>((bits >> shift) & 0xff);
    }
    void bounded(const float& value, float, float) { figure(value); }
    void whole(const int& value, int, int) { appendCount(out_, static_cast<std::uint64_t>(value)); }
    void picture(const std::string& glyph) { out_ += static_cast<char>(indexOf(glyphs, glyph)); }
    void word(const std::string& condition) {
        out_ += static_cast<char>(indexOf(conditions, condition));
    }

  private:
    std::string& out_;
};

class Reader {
  public:
    Reader(std::string_view bytes, std::size_t& at) : bytes_(bytes), at_(at) {}
    void figure(float& value) {
        if (bytes_.size() - at_ < 4) refuse("too few bytes for its figures");
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8)
            bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << shift;
        value = std::bit_cast<float>(bits);
        if (!std::isfinite(value)) refuse("a figure that is no number the game holds");
    }
    void bounded(float& value, float low, float high) {
        figure(value);
        if (!(value >= low && value <= high))
            refuse("a count or a place beyond what the game holds (" + std::to_string(value) + ")");
    }
    void whole(int& value, int low, int high) {
        const std::uint64_t read = stateCount(bytes_, at_);
        if (read < static_cast<std::uint64_t>(low) || read > static_cast<std::uint64_t>(high))
            refuse("a quadrant beyond the galaxy");
        value = static_cast<int>(read);
    }
    void picture(std::string& glyph) { glyph = glyphs[index(std::size(glyphs), "a sector")]; }
    void word(std::string& condition) {
        condition = conditions[index(std::size(conditions), "a condition")];
    }

  private:
    std::size_t index(std::size_t count, const char* what) {
        if (at_ >= bytes_.size()) refuse("too few bytes for its pictures");
        const auto i = static_cast<unsigned char>(bytes_[at_++]);
        if (i >= count) refuse(std::string(what) + " the game never shows");
        return i;
    }
    std::string_view bytes_;
    std::size_t& at_;
};

// The most a quadrant holds of each: the galaxy is made so (game/new_game.cpp), and nothing
// adds to a quadrant afterwards. Entering one places them all, the Klingons in three slots.
constexpr float mostKlingons = 3, mostStarbases = 3, mostStars = 8;

template <typename Io, typename Code>
void quadrantCode(Io& io, Code& code) {
    io.bounded(code, 0.0f, 398.0f);
    if constexpr (std::is_same_v<Io, Reader>) {
        const QuadrantContents q = decodeQuadrant(code);
        if (q.klingons > mostKlingons || q.starbases > mostStarbases || q.stars > mostStars)
            refuse("a quadrant fuller than any the galaxy is made with");
    }
}

// Every field of GameState, in one order for writing and reading. The courses are the game's
// constant table, made again rather than read.
template <typename Io, typename State>
void eachField(Io& io, State& g) {
    static_assert(sizeof(GameState) == 2904 || sizeof(void*) != 8,
                  "a field added to GameState is to be added here too");
    io.bounded(g.skill, 0.0f, 9.0f);
    for (auto* figure : {&g.stardate, &g.startStardate, &g.missionLength, &g.energy,
                         &g.energyReference, &g.shields, &g.torpedoes})
        io.figure(*figure);
    for (auto* place : {&g.quadrantRow, &g.quadrantCol, &g.sectorRow, &g.sectorCol})
        io.bounded(*place, 1.0f, 8.0f);
    for (auto* figure : {&g.klingonsRemaining, &g.klingonsAtStart, &g.starbaseTotal})
        io.figure(*figure);
    io.bounded(g.klingonsInQuadrant, 0.0f, mostKlingons);
    io.bounded(g.starbasesInQuadrant, 0.0f, mostStarbases);
    io.bounded(g.starsInQuadrant, 0.0f, mostStars);
    io.word(g.condition);
    for (auto* figure : {&g.deathPlanetChance, &g.deathPlanetPresent, &g.deathPlanetHits,
                         &g.romulanPresent, &g.cruiserPresent, &g.cruiserShields})
        io.figure(*figure);
    for (auto* place : {&g.romulanRow, &g.romulanCol, &g.cruiserRow, &g.cruiserCol})
        io.bounded(*place, 0.0f, 8.0f);
    auto& s = g.statistics;
    for (auto* figure : {&s.starsDestroyed, &s.klingonsDestroyed, &s.cruisersDestroyed,
                         &s.deathPlanetsDestroyed, &s.romulansDestroyed, &s.starbasesDestroyed})
        io.figure(*figure);
    io.whole(g.loadedQuadrantRow, 0, 8);
    io.whole(g.loadedQuadrantCol, 0, 8);
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            quadrantCode(io, g.galaxy(row, col));
            io.figure(g.galacticRecord(row, col));
            io.picture(g.sectorMap(row, col));
        }
    }
    for (auto& klingon : g.klingons) {
        io.bounded(klingon.row, 0.0f, 8.0f);
        io.bounded(klingon.col, 0.0f, 8.0f);
        io.figure(klingon.energy);
    }
    for (auto& damage : g.damage)
        io.figure(damage);
}

void appendText(std::string& out, std::string_view text) {
    appendCount(out, text.size());
    out += text;
}

std::string_view readText(std::string_view bytes, std::size_t& at, std::uint64_t longest) {
    const std::uint64_t length = stateCount(bytes, at);
    if (length > longest || length > bytes.size() - at) refuse("a text longer than its bytes");
    const std::string_view text = bytes.substr(at, length);
    at += length;
    return text;
}

std::uint64_t readBounded(std::string_view bytes, std::size_t& at, std::uint64_t most,
                          const char* what) {
    const std::uint64_t value = stateCount(bytes, at);
    if (value > most) refuse(what);
    return value;
}

// A snapshot's screen is a record, never drawn: its device hears nothing.
class NoOutput final : public OutputDevice {
  public:
    void put(int, int, const Cell&) override {}
};
NoOutput& noOutput() {
    static NoOutput* device = new NoOutput;  // never destroyed: snapshots may outlive statics
    return *device;
}

}  // namespace

namespace {

// Eight lanes of eight bytes, as wide as the processor's vectors go: each lane adds the
// product of its word's halves (its word mixed with a key first) and its neighbour's word as
// it is, so that any one word changed changes a lane by that change at least, and words
// moved about change the products. Read a cache line at a time, it goes as fast as memory
// gives the bytes. Built for AVX-512 and AVX2 beside the plain build, the one the processor
// runs chosen as the program loads (a sanitizer's build keeps the plain one).
using Lanes = std::uint64_t __attribute__((vector_size(64)));

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRDAL_PLAIN_CHECK 1
#endif
#endif
#if defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(QUIRDAL_PLAIN_CHECK)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
std::uint64_t
bytesCheck(std::uint64_t seed, std::string_view bytes) {
    constexpr std::uint64_t prime = 0x9e3779b185ebca87ull;
    constexpr std::uint64_t half = 0xffffffffull;
    constexpr Lanes keyA = {0xbe4ba423396cfeb8ull, 0x1cad21f72c81017cull, 0xdb979083e96dd4deull,
                            0x1f67b3b7a4a44072ull, 0x78e5c0cc4ee679cbull, 0x2172ffcc7dd05a82ull,
                            0x8e2443f7744608b8ull, 0x4c263a81e69035e0ull};
    constexpr Lanes keyB = {0xcb00c391bb52283cull, 0xa32e531b8b65d088ull, 0x4ef90da297486471ull,
                            0xd8acdea946ef1938ull, 0x3f349ce33f76faa8ull, 0x1d4f0bc7c7bbdcf9ull,
                            0x3159b4cd4be0518aull, 0x647378d9c97e9fc8ull};
    constexpr Lanes low = {half, half, half, half, half, half, half, half};
    Lanes a = keyA ^ seed, b = keyB * prime;
    const char* data = bytes.data();
    std::size_t at = 0;
    for (; at + 2 * sizeof(Lanes) <= bytes.size(); at += 2 * sizeof(Lanes)) {
        Lanes x, y;
        std::memcpy(&x, data + at, sizeof x);
        std::memcpy(&y, data + at + sizeof x, sizeof y);
        const Lanes mixedX = x ^ keyA, mixedY = y ^ keyB;
        a += (mixedX & low) * (mixedX >> 32) + y;
        b += (mixedY & low) * (mixedY >> 32) + x;
    }
    std::uint64_t hash = (bytes.size() ^ seed) * prime;
    for (std::size_t lane = 0; lane < 8; ++lane) {
        hash = (hash ^ a[lane] ^ (a[lane] >> 31)) * prime;
        hash = (hash ^ b[lane] ^ (b[lane] >> 29)) * prime;
    }
    for (; at < bytes.size(); ++at)
        hash = (hash ^ static_cast<unsigned char>(data[at])) * prime;
    return hash ^ (hash >> 32);
}

}  // namespace

std::uint64_t inputsCheck(long titlePolls, std::string_view inputs) {
    return bytesCheck(static_cast<std::uint64_t>(titlePolls), inputs);
}

std::uint64_t snapshotCheck(std::string_view bytes) {
    return bytesCheck(0x5eed, bytes);
}

std::uint64_t formerSnapshotCheck(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::uint64_t formerInputsCheck(long titlePolls, std::string_view inputs) {
    constexpr std::uint64_t prime = 0x100000001b3ull;
    std::uint64_t lanes[4] = {0xcbf29ce484222325ull ^ static_cast<std::uint64_t>(titlePolls),
                              0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full};
    std::size_t at = 0;
    for (; at + 32 <= inputs.size(); at += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, inputs.data() + at + 8 * lane, sizeof word);
            lanes[lane] = (lanes[lane] ^ word) * prime;
        }
    }
    std::uint64_t hash = inputs.size();
    for (const std::uint64_t lane : lanes)
        hash = (hash ^ lane ^ (lane >> 29)) * prime;
    for (; at < inputs.size(); ++at)
        hash = (hash ^ static_cast<unsigned char>(inputs[at])) * prime;
    return hash;
}

void appendGameStateBytes(std::string& out, const GameState& state) {
    Writer writer(out);
    eachField(writer, state);
}

void readGameStateBytes(std::string_view bytes, std::size_t& at, GameState& state) {
    Reader reader(bytes, at);
    eachField(reader, state);
    fillCourseTable(state);
}

void appendSnapshotBytes(std::string& out, const VoyageSnapshot& snapshot) {
    appendCount(out, snapshot.inputBytes);
    appendCount(out, snapshot.inputs);
    appendCount(out, snapshot.inputsAtTitle);
    appendGameStateBytes(out, snapshot.state);
    // The screen, row by row from the top, its cursor and colours.
    const Screen& screen = snapshot.screen;
    for (int row = 1; row <= screenRows; ++row) {
        for (int col = 1; col <= screenCols; ++col) {
            const Cell& cell = screen.at(row, col);
            out += static_cast<char>(cell.ch);
            out += static_cast<char>(cell.fg | cell.bg << 4);
        }
    }
    appendCount(out, static_cast<std::uint64_t>(screen.row()));
    appendCount(out, static_cast<std::uint64_t>(screen.col()));
    out += static_cast<char>(screen.foreground() | screen.background() << 4);
    appendCount(out, snapshot.random.state());
    appendCount(out, snapshot.random.drawCount());
    // The step's output: what it holds for its next flush goes with its text.
    StepOutput output = snapshot.output;
    output.flush(screen.row(), screen.col());
    appendText(out, output.text());
    appendCount(out, output.tones().size());
    for (const VoyageTone& tone : output.tones()) {
        appendCount(out, static_cast<std::uint64_t>(tone.frequency));
        appendCount(out, static_cast<std::uint64_t>(tone.ticks));
    }
    appendCount(out, static_cast<std::uint64_t>(output.column()));
}

std::shared_ptr<VoyageSnapshot> readSnapshotBytes(std::string_view bytes, std::size_t& at) {
    auto snapshot = std::make_shared<VoyageSnapshot>(noOutput());
    snapshot->inputBytes = stateCount(bytes, at);
    snapshot->inputs = stateCount(bytes, at);
    snapshot->inputsAtTitle = stateCount(bytes, at);
    if (snapshot->inputsAtTitle > snapshot->inputs) refuse("a title after its last input");
    readGameStateBytes(bytes, at, snapshot->state);
    if (bytes.size() - at < 2 * voyageScreenCells + 1) refuse("too few bytes for its screen");
    ScreenCells cells;
    for (auto& row : cells) {
        for (Cell& cell : row) {
            cell.ch = static_cast<unsigned char>(bytes[at++]);
            const auto colours = static_cast<unsigned char>(bytes[at++]);
            cell.fg = colours & 15;
            cell.bg = colours >> 4;
        }
    }
    const auto row = readBounded(bytes, at, textRows, "a cursor below the text");
    const auto col = readBounded(bytes, at, screenCols, "a cursor beyond the last column");
    if (row < 1 || col < 1) refuse("a cursor off the screen");
    if (at >= bytes.size()) refuse("too few bytes for its colours");
    const auto colours = static_cast<unsigned char>(bytes[at++]);
    snapshot->screen.restore(cells, static_cast<int>(row), static_cast<int>(col), colours & 15,
                             colours >> 4);
    const auto state = readBounded(bytes, at, RandomGenerator::modulus - 1,
                                   "a generator's state beyond its modulus");
    const std::uint64_t draws = stateCount(bytes, at);
    snapshot->random.restore(static_cast<std::uint32_t>(state), draws);
    std::string text(readText(bytes, at, longestText));
    std::vector<VoyageTone> tones(readBounded(bytes, at, mostTones, "more tones than a step"));
    for (VoyageTone& tone : tones) {
        tone.frequency =
            static_cast<int>(readBounded(bytes, at, 100'000, "a tone no speaker plays"));
        tone.ticks = static_cast<int>(readBounded(bytes, at, 100'000, "a tone longer than any"));
    }
    const auto column = readBounded(bytes, at, screenCols + 1, "a line beyond the screen");
    if (column < 1) refuse("a line before its first column");
    snapshot->output.restore(std::move(text), std::move(tones), static_cast<int>(column));
    return snapshot;
}

}  // namespace quirdal
