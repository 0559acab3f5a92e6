#include "console/voyage_check.h"

#include <array>
#include <bit>
#include <cstring>

namespace quirdal {

namespace {

// FNV-1a over 64-bit words, so the 6,000 bytes of a screen cost a few hundred steps.
class Hash {
  public:
    void add(std::uint64_t word) {
        value_ ^= word;
        value_ *= 0x100000001b3ULL;
        value_ ^= value_ >> 29;
    }
    // Bytes in little-endian words, whatever the machine: a journal checks the same anywhere.
    // Whole words only: the caller adds what is left.
    void addWords(const unsigned char* bytes, std::size_t words) {
        for (std::size_t i = 0; i < words; ++i, bytes += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes, 8);
            if constexpr (std::endian::native == std::endian::big) word = byteSwapped(word);
            add(word);
        }
    }
    void addBytes(const unsigned char* bytes, std::size_t size) {
        addWords(bytes, size / 8);
        std::uint64_t rest = 0;
        for (std::size_t i = size; i > size / 8 * 8; --i)
            rest = rest << 8 | bytes[i - 1];
        add(rest);
    }
    std::uint32_t folded() const { return static_cast<std::uint32_t>(value_ ^ (value_ >> 32)); }

    static std::uint64_t byteSwapped(std::uint64_t word) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, word >>= 8)
            swapped = swapped << 8 | (word & 0xff);
        return swapped;
    }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint32_t answerCheck(std::uint32_t stood, std::string_view text, std::size_t reach) {
    Hash hash;
    hash.add(stood);
    hash.add(reach);
    hash.addBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return hash.folded();
}

std::uint32_t outcomeCheck(std::uint32_t before, std::string_view words) {
    Hash hash;
    hash.add(before);
    hash.addBytes(reinterpret_cast<const unsigned char*>(words.data()), words.size());
    return hash.folded();
}

namespace {

constexpr std::size_t rowBytes = sizeof(Cell) * screenCols;
static_assert(sizeof(Cell) == 3 && rowBytes % 8 == 0,
              "the cells are hashed as the bytes they are, a row in whole words");
constexpr std::size_t screenWords = rowBytes / 8 * screenRows;

// The screen's words in eight lanes at once, word i in lane i % 8, each lane FNV-1a over
// its words: the lanes do not wait on each other, so the screen costs a fraction of a
// single chain, and a changed word still changes its lane. The lanes are then hashed in
// order.
void addLanes(Hash& hash, const Screen& screen) {
    std::array<unsigned char, screenWords * 8> bytes;
    for (int row = 1; row <= screenRows; ++row)
        std::memcpy(bytes.data() + (row - 1) * rowBytes, &screen.at(row, 1), rowBytes);
    std::array<std::uint64_t, 8> lanes;
    for (std::size_t k = 0; k < lanes.size(); ++k)
        lanes[k] = 0xcbf29ce484222325ULL + k * 0x9e3779b97f4a7c15ULL;
    auto wordAt = [&](std::size_t i) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i * 8, 8);
        if constexpr (std::endian::native == std::endian::big) word = Hash::byteSwapped(word);
        return word;
    };
    std::size_t i = 0;
    for (; i + lanes.size() <= screenWords; i += lanes.size())
        for (std::size_t k = 0; k < lanes.size(); ++k)
            lanes[k] = (lanes[k] ^ wordAt(i + k)) * 0x100000001b3ULL;
    for (std::size_t k = 0; i < screenWords; ++i, ++k)
        lanes[k] = (lanes[k] ^ wordAt(i)) * 0x100000001b3ULL;
    for (const std::uint64_t lane : lanes)
        hash.add(lane);
}

}  // namespace

// The screen is hashed as the bytes of its rows from the top, read where the screen keeps
// them: a row is a whole number of words, so in the serial form this is the hash of the
// screen's bytes in one piece, without copying them.
std::uint32_t voyageCheck(const Screen& screen, const RandomGenerator& random, CheckForm form) {
    Hash hash;
    if (form == CheckForm::Lanes) {
        addLanes(hash, screen);
    } else {
        for (int row = 1; row <= screenRows; ++row)
            hash.addWords(reinterpret_cast<const unsigned char*>(&screen.at(row, 1)), rowBytes / 8);
        hash.add(0);  // no bytes left over
    }
    hash.add(static_cast<std::uint64_t>(screen.row()) << 48 |
             static_cast<std::uint64_t>(screen.col()) << 32 |
             static_cast<std::uint64_t>(screen.foreground()) << 24 |
             static_cast<std::uint64_t>(screen.background()) << 16);
    hash.add(random.state());
    return hash.folded();
}

}  // namespace quirdal
