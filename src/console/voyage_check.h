#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/question.h"
#include "console/random_generator.h"
#include "console/screen.h"

namespace quirdal {

// A check of where the voyage stands when the game asks for input: every cell of the
// screen with its colours, the cursor, the colours in force and the random generator's
// state. A replay that meets another check is not replaying the voyage the journal kept.
std::uint32_t voyageCheck(const Screen& screen, const RandomGenerator& random,
                          CheckForm form = CheckForm::Lanes);

// An answer's check: where the voyage stood, and the answer itself with how far it was
// typed, so that even the journal's last answer cannot be changed unnoticed.
std::uint32_t answerCheck(std::uint32_t stood, std::string_view text, std::size_t reach);

// An outcome's check: its words (the ending and the figures as the journal writes them) after
// the check of the event before it, so that an edited outcome is refused even where the
// journal is only listed.
std::uint32_t outcomeCheck(std::uint32_t before, std::string_view words);

}  // namespace quirdal
