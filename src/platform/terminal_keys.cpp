#include "platform/terminal_keys.h"

#include "console/cp437.h"

namespace quirdal {

namespace {
// No key a terminal sends is this long; a longer run is noise and is dropped.
constexpr std::size_t longestSequence = 64;

constexpr unsigned char esc = 0x1B;

KeyEvent ignored() {
    return {KeyKind::Ignored, 0};
}
}  // namespace

std::optional<KeyEvent> KeyDecoder::feed(unsigned char byte) {
    switch (state_) {
        case State::Ground:
            return ground(byte);
        case State::Escape:
            if (byte == '[' || byte == 'O') {
                state_ = byte == '[' ? State::Csi : State::Ss3;
                sequence_ += static_cast<char>(byte);
                return std::nullopt;
            }
            if (byte == esc) return ignored();  // a lone Escape; a new sequence begins
            if (byte < 0x20 || byte == 0x7F) break;
            state_ = State::Ground;  // Alt with a key
            return ignored();
        case State::Csi:
        case State::Ss3:
            if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < longestSequence) {
                sequence_ += static_cast<char>(byte);
                return std::nullopt;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::Ground;
                return ignored();
            }
            break;
        case State::Utf8:
            if ((byte & 0xC0) != 0x80) break;
            sequence_ += static_cast<char>(byte);
            if (sequence_.size() < utf8Length_) return std::nullopt;
            state_ = State::Ground;
            if (const Utf8Decoded decoded = decodeUtf8(sequence_); decoded.length != 0) {
                if (auto cp437 = unicodeToCp437(decoded.code))
                    return KeyEvent{KeyKind::Text, *cp437};
            }
            return ignored();
    }
    // The sequence was cut short by a byte that cannot continue it: what was begun is
    // dropped and the byte counts on its own.
    state_ = State::Ground;
    return ground(byte);
}

std::optional<KeyEvent> KeyDecoder::ground(unsigned char byte) {
    const bool afterCr = afterCr_;
    afterCr_ = byte == '\r';
    if (byte == '\n' && afterCr) return std::nullopt;
    if (byte == esc) {
        state_ = State::Escape;
        sequence_.assign(1, static_cast<char>(byte));
        return std::nullopt;
    }
    if (byte >= 0xC2 && byte <= 0xF4) {
        state_ = State::Utf8;
        utf8Length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        sequence_.assign(1, static_cast<char>(byte));
        return std::nullopt;
    }
    switch (byte) {
        case 3:
            return KeyEvent{KeyKind::Interrupt, 0};
        case 4:
            return KeyEvent{KeyKind::EndOfInput, 0};
        case 8:
        case 127:
            return KeyEvent{KeyKind::Backspace, 0};
        case '\n':
        case '\r':
            return KeyEvent{KeyKind::Enter, 0};
        case 12:
            return KeyEvent{KeyKind::Redraw, 0};
        case 21:
            return KeyEvent{KeyKind::EraseLine, 0};
        case 23:
            return KeyEvent{KeyKind::EraseWord, 0};
        case 28:
            return KeyEvent{KeyKind::Quit, 0};
        case 26:
            return KeyEvent{KeyKind::Suspend, 0};
        default:
            break;
    }
    if (byte >= 0x20 && byte < 0x7F) return KeyEvent{KeyKind::Text, byte};
    return ignored();
}

std::optional<KeyEvent> KeyDecoder::expire() {
    if (state_ == State::Ground) return std::nullopt;
    state_ = State::Ground;
    afterCr_ = false;
    return ignored();
}

}  // namespace quirdal
