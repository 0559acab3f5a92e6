// The browser's entry point (built by Emscripten only): the page's script does what only a
// browser can, through the imports below, and the game runs as the page asks. The waits are
// awaited through Asyncify, so the page stays live while the game waits.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "web/page.h"
#include "web/web_session.h"

namespace {

// clang-format off
EM_JS(void, pagePaint, (const std::uint32_t* cells, int count, int row, int col), {
    Module.quirdal.paint(HEAPU32.subarray(cells >> 2, (cells >> 2) + count), row, col);
});
EM_ASYNC_JS(void, pageTone, (int frequency, int milliseconds), {
    await Module.quirdal.tone(frequency, milliseconds);
});
EM_ASYNC_JS(void, pageSleep, (int milliseconds), {
    await Module.quirdal.sleep(milliseconds);
});
EM_JS(void, pageBell, (), { Module.quirdal.bell(); });
EM_ASYNC_JS(int, pageNextKey, (int milliseconds), {
    return await Module.quirdal.nextKey(milliseconds);
});
EM_JS(double, pageNow, (), { return performance.now(); });
EM_JS(void, pageState, (const char* state, int stateLength, const char* question, int length), {
    Module.quirdal.state(UTF8ToString(state, stateLength), UTF8ToString(question, length));
});
EM_JS(void, pageStatus, (const char* text, int length), {
    Module.quirdal.status(UTF8ToString(text, length));
});
EM_JS(int, shelfStore, (int how, const char* name, const char* text, int length), {
    return Module.quirdal.store(how, UTF8ToString(name), UTF8ToString(text, length)) ? 1 : 0;
});
EM_JS(void, pageGlyphs, (const char* glyphs, int length), {
    Module.quirdal.glyphs(UTF8ToString(glyphs, length));
});
// What this load runs: "mode page galaxy name" on the first line, the journal after it.
EM_ASYNC_JS(char*, pageRun, (), {
    const text = await Module.quirdal.run();
    const size = lengthBytesUTF8(text) + 1;
    const bytes = _malloc(size);
    stringToUTF8(text, bytes, size);
    return bytes;
});
// The names of the journals being played (by this page or another), a line each, then the
// journals on the shelf, each its name and its text, every one of them followed by a NUL;
// their length in bytes in `length`.
EM_JS(char*, shelfJournals, (int* length), {
    const text = Module.quirdal.journals();
    const size = lengthBytesUTF8(text) + 1;
    const bytes = _malloc(size);
    stringToUTF8(text, bytes, size);
    HEAP32[length >> 2] = size - 1;
    return bytes;
});
EM_JS(void, pageVoyages, (const char* rows, int length), {
    Module.quirdal.voyages(UTF8ToString(rows, length));
});
// clang-format on

class BrowserPage final : public quirdal::Page, public quirdal::JournalShelf {
  public:
    void paint(std::span<const std::uint32_t> cells, int cursorRow, int cursorCol) override {
        pagePaint(cells.data(), static_cast<int>(cells.size()), cursorRow, cursorCol);
    }
    void tone(int frequency, int milliseconds) override { pageTone(frequency, milliseconds); }
    void sleep(int milliseconds) override { pageSleep(milliseconds); }
    void bell() override { pageBell(); }
    std::optional<int> nextKey(int milliseconds) override {
        const int key = pageNextKey(milliseconds);
        if (key < 0) return std::nullopt;
        return key;
    }
    long now() override { return static_cast<long>(pageNow()); }
    void state(std::string_view state, std::string_view question) override {
        pageState(state.data(), static_cast<int>(state.size()), question.data(),
                  static_cast<int>(question.size()));
    }
    void status(std::string_view text) override {
        pageStatus(text.data(), static_cast<int>(text.size()));
    }
    bool create(const std::string& name, std::string_view text) override {
        return store(0, name, text);
    }
    bool append(const std::string& name, std::string_view text) override {
        return store(1, name, text);
    }
    bool replace(const std::string& name, std::string_view text) override {
        return store(2, name, text);
    }

  private:
    static bool store(int how, const std::string& name, std::string_view text) {
        return shelfStore(how, name.c_str(), text.data(), static_cast<int>(text.size())) != 0;
    }
};

std::string taken(char* bytes, std::size_t length) {
    std::string text(bytes, length);
    std::free(bytes);
    return text;
}

std::string taken(char* bytes) {
    return taken(bytes, std::strlen(bytes));
}

}  // namespace

// The list of voyages, asked for by the page at any time, the game waiting or not.
extern "C" EMSCRIPTEN_KEEPALIVE void webListVoyages() {
    int length = 0;
    char* bytes = shelfJournals(&length);
    const std::string rows = quirdal::voyageListing(taken(bytes, static_cast<std::size_t>(length)));
    pageVoyages(rows.data(), static_cast<int>(rows.size()));
}

int main() {
    std::string glyphs;
    for (int byte = 0; byte < 256; ++byte)
        quirdal::appendUtf8(glyphs, quirdal::cp437ToUnicode(static_cast<unsigned char>(byte)));
    pageGlyphs(glyphs.data(), static_cast<int>(glyphs.size()));

    const std::string asked = taken(pageRun());
    const std::size_t lineEnd = asked.find('\n');
    const std::string head = asked.substr(0, lineEnd);
    quirdal::WebRun run;
    run.version = QUIRDAL_VERSION;
    char mode = 'p';
    char name[256] = "";
    std::sscanf(head.c_str(), "%c %ld %ld %255s", &mode, &run.page, &run.galaxyPolls, name);
    run.mode = mode == 'r'   ? quirdal::WebRun::Mode::Resume
               : mode == 'w' ? quirdal::WebRun::Mode::Replay
                             : quirdal::WebRun::Mode::Play;
    run.name = name;
    if (lineEnd != std::string::npos) run.text = asked.substr(lineEnd + 1);
    BrowserPage page;
    return quirdal::runWeb(run, page, page);
}
