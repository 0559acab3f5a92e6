/*
 * Boils a console's state, or a typed answer, down to 32 bits for comparing one run with another.
 * Both checks feed a running 64-bit hash and fold it at the end, and an answer's check starts from
 * the check taken before it, so it covers where the voyage stood too. The order of feeding is part
 * of the result: change it and the same state gives another check.
 */
#include "journal/voyage_check.h"

namespace quirdal {

namespace {

// FNV-1a over 64-bit words, so the 6,000 bytes of a screen cost a few hundred steps.
class Hash {
  public:
    void add(std::uint64_t word) {
        value_ ^= word;
        value_ *= 0x100000001b3ULL;
        // The multiplication carries changes only upwards; the shift brings the high bits back
        // down to the low ones.
        value_ ^= value_ >> 29;
    }
    // Bytes in little-endian words, whatever the machine: a journal checks the same anywhere.
    void addBytes(const unsigned char* bytes, std::size_t size) {
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word = 0;
            for (int i = 7; i >= 0; --i)
                word = word << 8 | bytes[at + i];
            add(word);
        }
        // The 0 to 7 bytes left over make one more word, added even when none are left: 10 bytes
        // give a full word and one holding the last two.
        std::uint64_t rest = 0;
        for (std::size_t i = size; i > at; --i)
            rest = rest << 8 | bytes[i - 1];
        add(rest);
    }
    std::uint32_t folded() const { return static_cast<std::uint32_t>(value_ ^ (value_ >> 32)); }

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

std::uint32_t voyageCheck(const Console& io) {
    const Screen& screen = io.screen();
    static_assert(sizeof(Cell) == 3 && sizeof(ScreenCells) == 3 * screenRows * screenCols,
                  "the cells are hashed as the bytes they are");
    Hash hash;
    const ScreenCells cells = screen.cells();
    hash.addBytes(reinterpret_cast<const unsigned char*>(&cells), sizeof cells);
    hash.add(static_cast<std::uint64_t>(screen.row()) << 48 |
             static_cast<std::uint64_t>(screen.col()) << 32 |
             static_cast<std::uint64_t>(screen.foreground()) << 24 |
             static_cast<std::uint64_t>(screen.background()) << 16);
    hash.add(io.random().state());
    return hash.folded();
}

}  // namespace quirdal
