#include "journal/compact_journal.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "console/input_rules.h"

namespace quirdal {

namespace {

constexpr char keyMark = 'k';
constexpr char answerMark = 'a';

[[noreturn]] void refuse(const std::string& why) {
    throw JournalError(why);
}

}  // namespace

void appendCount(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>(0x80 | (value & 0x7f));
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t readCount(std::string_view bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) refuse("the bytes stop inside a number");
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    refuse("a number longer than any the voyage writes");
}

// A chunk holds the one before it, and so on to the first: each is let go in a loop here,
// never by a chain of destructors as deep as the voyage is long.
struct CompactJournal::Chunk {
    // Its own copy of `bytes`, or, with a keeper, the bytes where they lie while it keeps them.
    Chunk(std::shared_ptr<const Chunk> earlier, std::size_t start, std::string_view bytes,
          std::shared_ptr<const void> keeper = {})
        : before(std::move(earlier)),
          start(start),
          own(keeper ? std::string() : std::string(bytes)),
          keeper(std::move(keeper)),
          bytes(this->keeper ? bytes : std::string_view(own)) {}
    ~Chunk() {
        std::shared_ptr<const Chunk> next = std::move(before);
        while (next && next.use_count() == 1) {
            std::shared_ptr<const Chunk> earlier = std::move(next->before);
            next = std::move(earlier);
        }
    }
    std::size_t end() const { return start + bytes.size(); }

    mutable std::shared_ptr<const Chunk> before;
    const std::size_t start;
    const std::string own;
    const std::shared_ptr<const void> keeper;
    const std::string_view bytes;
};

CompactJournal::~CompactJournal() = default;

void CompactJournal::record(const JournalEvent& event) {
    switch (event.kind) {
        case JournalEvent::Kind::Key:
            tail_ += keyMark;
            appendCount(tail_, static_cast<std::uint64_t>(event.polls));
            appendCount(tail_, static_cast<std::uint64_t>(event.time));
            break;
        case JournalEvent::Kind::Answer:
            tail_ += answerMark;
            tail_ += static_cast<char>(event.question.value_or(QuestionKind::TitleKey));
            appendCount(tail_, event.text.size());
            tail_ += event.text;
            appendCount(tail_, event.reach - event.text.size());
            break;
        case JournalEvent::Kind::Outcome:
            break;
    }
    if (tail_.size() >= chunkBytes) seal();
}

// The tail's bytes become a chunk of their own size; the tail keeps its room for the next.
void CompactJournal::seal() {
    last_ = std::make_shared<const Chunk>(std::move(last_), sealed_, tail_);
    sealed_ += tail_.size();
    tail_.clear();
}

void CompactJournal::appendTo(std::string& out) const {
    std::vector<const Chunk*> chunks;
    for (const Chunk* chunk = last_.get(); chunk; chunk = chunk->before.get())
        chunks.push_back(chunk);
    out.reserve(out.size() + size());
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
        out += (*chunk)->bytes;
    out += tail_;
}

std::string CompactJournal::bytes() const {
    std::string all;
    appendTo(all);
    return all;
}

std::string_view CompactJournal::from(std::size_t from, std::string& room) const {
    if (from >= sealed_)
        return std::string_view(tail_).substr(std::min(from - sealed_, tail_.size()));
    std::vector<const Chunk*> chunks;
    for (const Chunk* chunk = last_.get(); chunk && chunk->end() > from;
         chunk = chunk->before.get())
        chunks.push_back(chunk);
    room.clear();
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
        room.append((*chunk)->bytes, from > (*chunk)->start ? from - (*chunk)->start : 0);
    room += tail_;
    return room;
}

void CompactJournal::takeUp(const CompactJournal& other, std::size_t length) {
    length = std::min(length, other.size());
    if (length >= other.sealed_) {
        last_ = other.last_;
        sealed_ = other.sealed_;
        tail_.assign(other.tail_, 0, length - sealed_);
        return;
    }
    // The last chunk that ends by `length`, and the bytes of the one after it up to there.
    const std::shared_ptr<const Chunk>* kept = &other.last_;
    const Chunk* after = nullptr;
    while (*kept && (*kept)->end() > length) {
        after = kept->get();
        kept = &(*kept)->before;
    }
    // Everything is read before anything is set: `other` may be this journal, whose chunks
    // after `length` go when its last chunk is set.
    const std::shared_ptr<const Chunk> shared = *kept;
    const std::size_t start = after->start;
    std::string part(after->bytes.substr(0, length - start));
    last_ = shared;
    sealed_ = start;
    tail_ = std::move(part);
}

void CompactJournal::assign(std::string_view bytes, std::shared_ptr<const void> keeper) {
    last_ = bytes.empty() ? nullptr
                          : std::make_shared<const Chunk>(nullptr, 0, bytes, std::move(keeper));
    sealed_ = bytes.size();
    tail_.clear();
}

void CompactJournal::giveUp(const std::string& why) {
    throw std::logic_error("the voyage's compact journal cannot keep an event: " + why);
}

const JournalEvent* CompactEvents::current() {
    if (ready_) return &event_;
    if (at_ == bytes_.size()) return nullptr;
    const char mark = bytes_[at_++];
    if (mark == keyMark) {
        readKey();
    } else if (mark == answerMark) {
        readAnswer();
    } else {
        refuse("no key or answer where one should be");
    }
    ready_ = true;
    return &event_;
}

void CompactEvents::advance() {
    if (!ready_) current();
    ready_ = false;
}

// A key's polls are bounded as a journal's are: the replay gives the title every one of them.
void CompactEvents::readKey() {
    event_.kind = JournalEvent::Kind::Key;
    event_.question = QuestionKind::TitleKey;
    event_.text.clear();
    event_.reach = 0;
    const std::uint64_t polls = readCount(bytes_, at_);
    if (polls > static_cast<std::uint64_t>(mostTitlePolls))
        refuse("a key after more than " + std::to_string(mostTitlePolls) +
               " polls at the title, more than any voyage waits");
    event_.polls = static_cast<long>(polls);
    event_.time = static_cast<std::time_t>(readCount(bytes_, at_));
}

// An answer is one the game could have read, typed no further than a journal's could be.
void CompactEvents::readAnswer() {
    event_.kind = JournalEvent::Kind::Answer;
    event_.polls = 0;
    const std::size_t kind = at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0;
    if (kind == static_cast<unsigned char>(QuestionKind::TitleKey) ||
        kind >= std::size(questionNames))
        refuse("an answer to no question the game asks");
    event_.question = static_cast<QuestionKind>(kind);
    const std::uint64_t length = readCount(bytes_, at_);
    if (length > bytes_.size() - at_) refuse("the bytes stop inside an answer");
    if (length > longestKeptAnswer) refuse("an answer longer than any a journal keeps");
    event_.text.assign(bytes_.substr(at_, length));
    at_ += length;
    for (char c : event_.text)
        if (isControlCharacter(static_cast<unsigned char>(c)))
            refuse("an answer with a control character");
    const std::uint64_t beyond = readCount(bytes_, at_);
    if (beyond > longestReach - length)
        refuse("an answer typed further than any line the game reads");
    event_.reach = static_cast<std::size_t>(length + beyond);
}

}  // namespace quirdal
