/*
 * Finds a question's kind by its exact name, and computes its check on demand, 0 when no voyage
 * stands behind it.
 */
#include "console/question.h"

#include "console/voyage_check.h"

namespace quirdal {

std::optional<QuestionKind> questionKindNamed(std::string_view name) {
    for (const QuestionName& entry : questionNames)
        if (entry.name == name) return entry.kind;
    return std::nullopt;
}

std::uint32_t Question::check(CheckForm form) const {
    return screen_ && random_ ? voyageCheck(*screen_, *random_, form) : 0;
}

}  // namespace quirdal
