/*
 * Plays the game unattended by reading the question off the screen model and drawing a random
 * answer that suits it. A line read goes through question() to answerFor(), and at a command
 * prompt the state is checked before the answer is chosen. One seeded generator drives the
 * choices, so adding or reordering a draw changes the answers that follow for the same seed.
 */
#include "soak/soak_input.h"

#include <cstdio>

namespace quirdal::testing {

SoakPlayer::SoakPlayer(const Game& game, unsigned seed, int maxAnswers)
    : game_(game), rng_(seed), maxAnswers_(maxAnswers) {}

KeyPoll SoakPlayer::pollKey(LineEditorHost&, const Question&) {
    // Set on each poll, even one that yields no key, so the next command prompt accepts a lower
    // stardate as the start of a voyage. Polls do not use up the answer limit; they only respect
    // it.
    newVoyage_ = true;
    if (answers_ >= maxAnswers_) return KeyPoll::End;
    if (chance(0.6)) return KeyPoll::None;
    ++voyages_;
    return KeyPoll::Key;
}

std::string SoakPlayer::question() const {
    const Screen& screen = game_.io.screen();
    // Columns count from 1, so the text before the cursor is col - 1 characters long: after
    // "Command? " the cursor is in column 10 and nine characters are taken.
    std::string text = screen.rowText(screen.row()).substr(0, screen.col() - 1);
    return text;
}

std::optional<std::string> SoakPlayer::readLine(LineEditorHost&, const Question&) {
    if (answers_ >= maxAnswers_) return std::nullopt;
    ++answers_;
    const std::string asked = question();
    // This is a starts-with test, stricter than the search in answerFor(): the prompt must begin
    // its row to be counted and checked.
    if (asked.rfind("Command? ", 0) == 0) {
        ++prompts_;
        // Only the first 20 messages are kept, but the watch still runs at each prompt and keeps
        // its stardate current.
        for (const std::string& broken : watch_.atPrompt(game_, newVoyage_))
            if (failures_.size() < 20) failures_.push_back(broken);
        newVoyage_ = false;
    }
    return answerFor(asked);
}

std::string SoakPlayer::command() {
    // Repeated entries weight the draw: "M" fills 3 of the 16 places, "S" only one.
    static const char* const commands[] = {"M", "M", "M", "S", "L", "P", "P", "T",
                                           "T", "X", "D", "C", "I", "H", "m", "t"};
    // Kept out of the table to stay rare, about once in 333 commands.
    if (chance(0.003)) return "E";
    if (chance(0.04)) return junk();
    return commands[pick(static_cast<int>(std::size(commands)))];
}

std::string SoakPlayer::number(float low, float high) {
    const float value = std::uniform_real_distribution<float>(low, high)(rng_);
    char text[32];
    // The cast cuts toward zero, so the whole-number form can fall below the range: 0.7 drawn from
    // 0.5 to 9.5 is sent as "0".
    if (chance(0.5))
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string SoakPlayer::junk() {
    static const char* const samples[] = {
        "",           "abc",      "1,2",  "1e99", "-1e40",  "\"", "\"x\" y", ",",    "  ",
        "9999999999", "\x1b[A",   "\t5",  "1 2",  ".",      "-",  "1e",      "0x10", "NaN",
        "inf",        "\xC3\xA9", "\x7f", "3abc", "+.5e-3", "--", "1d2"};
    // One letter repeated 200 to 319 times, to overrun a screen row.
    if (chance(0.05)) return std::string(200 + pick(120), static_cast<char>('a' + pick(26)));
    if (chance(0.2)) {
        std::string bytes;
        // The length is drawn once, from 0 to 11, so the answer may be empty; the bytes may
        // include zero.
        for (int i = pick(12); i > 0; --i)
            bytes += static_cast<char>(pick(256));
        return bytes;
    }
    return samples[pick(static_cast<int>(std::size(samples)))];
}

std::string SoakPlayer::answerFor(const std::string& q) {
    // Matches anywhere in the row, so when two texts are present the one tested first below
    // decides the answer.
    auto asks = [&](const char* text) { return q.find(text) != std::string::npos; };
    if (chance(0.03)) return junk();
    if (asks("Command? ")) return command();
    if (asks("Skill?")) return std::string(1, "abeABE x"[pick(8)]);
    if (asks("instructions displayed")) return chance(0.1) ? "y" : "n";
    if (asks("Enter to continue")) return chance(0.7) ? "" : "x";
    if (asks("Push a key to continue")) return "";
    if (asks("Another voyage?")) return chance(0.8) ? "yes" : (chance(0.5) ? "NO" : "maybe");
    if (asks("Course (1-9):")) return chance(0.05) ? "0" : number(0.5f, 9.5f);
    if (asks("Warp Factor")) return number(0, chance(0.7) ? 1.5f : 9);
    // The range runs past both ends on purpose: negative amounts and up to 50 more than the ship
    // has.
    if (asks("Units to fire")) return number(-10, static_cast<float>(game_.energy) + 50);
    if (asks("Torpedo course")) return number(-1, 10);
    if (asks("Number of Torpedoes")) return number(-1, 4);
    if (asks("Units to shields")) return number(-10, game_.energy + game_.shields + 50);
    if (asks("idle period")) return number(-1, 6);
    if (asks("Cancel the idle")) return std::string(chance(0.5) ? "yes" : chance(0.8) ? "no" : "y");
    if (asks("Computer command")) return number(0, 6.5f);
    if (asks("coordinates")) return number(-2, 10) + "," + number(-2, 10);
    return junk();
}

}  // namespace quirdal::testing
