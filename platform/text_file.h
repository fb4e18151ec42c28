// Text files in the PC convention.
//
// Reading: a line ends at CR, at LF, or at CR LF (one line end, also where
// a read buffer falls between the two). Byte 26 ends the file, as does
// its physical end. A line over 255 characters yields its first 255 and the
// rest of it is skipped. Every line read past the end is empty.
// Writing: every line ends with CR LF; no end-of-file byte is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plume {

inline constexpr std::size_t kMaxTextLine = 255;

struct TextLineReader {
    InputFile* file = nullptr;
    std::uint64_t offset = 0;
    bool at_end = false;
    char buffer[512] = {};
    std::size_t buffered = 0;
    std::size_t position = 0;
};

TextLineReader make_text_line_reader(InputFile& file);

// Reads the next line into `line`; false with `error` set on a read failure.
bool read_text_line(TextLineReader& reader, std::string& line, int& error);

bool write_text_line(OutputFile& file, std::string_view text, int& error);
// The same line, added to bytes being made.
void append_text_line(std::string& bytes, std::string_view text);

}  // namespace plume
