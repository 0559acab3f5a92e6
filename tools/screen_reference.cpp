// The screen a voyage shows, worked out natively, for the browser edition's tests to hold the
// page to: quirdal_screen_reference POLLS < ANSWERS prints, as one JSON object, the screen
// after the title waited POLLS polls for its key (pressed here, as the page's ?galaxy=N
// presses it) and each line of standard input answered the question it met, in order.
//
//   {"rows": [25 strings], "colours": [25 arrays of 80 bytes fg | bg << 4],
//    "cursor": [row, col], "question": "command" or null once the game said goodbye,
//    "answers": how many lines were given, "titleTones": [[Hz, ticks of 1/18.2 s], ...] the
//    title sounded before its key, "tones": those since the last answer}
//
// The rows are the screen's code page 437 mapped to Unicode, as the page's cells show them.
// Exit status 2 with a message when an answer cannot be given (the voyage ended before it,
// or it is no answer a line could type).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "engine/voyage.h"

namespace {

void appendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string tonesJson(const std::vector<quirdal::VoyageTone>& tones) {
    std::string out = "[";
    for (const quirdal::VoyageTone& tone : tones) {
        if (out.size() > 1) out += ", ";
        out += "[" + std::to_string(tone.frequency) + ", " + std::to_string(tone.ticks) + "]";
    }
    return out + "]";
}

std::string screenJson(const quirdal::Voyage& voyage, std::size_t answers,
                       const std::vector<quirdal::VoyageTone>& titleTones) {
    using namespace quirdal;
    std::uint8_t characters[voyageScreenCells];
    std::uint8_t colours[voyageScreenCells];
    voyage.screen(characters, colours);
    std::string out = "{\"rows\": [";
    for (int row = 0; row < voyageScreenRows; ++row) {
        std::string text;
        for (int col = 0; col < voyageScreenCols; ++col)
            appendUtf8(text, cp437ToUnicode(characters[row * voyageScreenCols + col]));
        if (row > 0) out += ", ";
        appendJsonString(out, text);
    }
    out += "],\n \"colours\": [";
    for (int row = 0; row < voyageScreenRows; ++row) {
        out += row > 0 ? ",\n  [" : "[";
        for (int col = 0; col < voyageScreenCols; ++col) {
            if (col > 0) out += ',';
            out += std::to_string(colours[row * voyageScreenCols + col]);
        }
        out += ']';
    }
    out += "],\n \"cursor\": [" + std::to_string(voyage.cursorRow()) + ", " +
           std::to_string(voyage.cursorColumn()) + "],\n \"question\": ";
    if (voyage.ended())
        out += "null";
    else
        appendJsonString(out, voyage.questionName());
    out += ",\n \"answers\": " + std::to_string(answers) +
           ",\n \"titleTones\": " + tonesJson(titleTones) +
           ",\n \"tones\": " + tonesJson(voyage.tones()) + "}\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long polls = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end != '\0' || polls < 0) {
        std::cerr << "usage: quirdal_screen_reference POLLS < ANSWERS (one a line)\n";
        return 2;
    }
    try {
        quirdal::Voyage voyage(polls, QUIRDAL_SOURCE_DATADIR);
        const std::vector<quirdal::VoyageTone> titleTones = voyage.tones();
        // Whatever key the title met, the voyage is the same: the galaxy follows the polls.
        voyage.answer(" ");
        std::size_t answers = 0;
        std::string line;
        while (std::getline(std::cin, line)) {
            voyage.answer(line);
            ++answers;
        }
        std::cout << screenJson(voyage, answers, titleTones);
        return std::cout.flush() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "quirdal_screen_reference: " << e.what() << "\n";
        return 2;
    }
}
