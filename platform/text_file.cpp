/*
 * Splits a file into lines and joins lines back with their ends. The line reader takes single
 * bytes from a buffer kept in the caller's `TextLineReader`, so a line may span refills and calls.
 * End of file and read errors both latch in `at_end`, after which the file is not read again.
 */
#include "platform/text_file.h"

namespace plume {
namespace {

constexpr char kEndOfFile = 26;
constexpr std::string_view kLineEnd = "\r\n";

// The next byte, or false at the end of the file (or on an error, which
// `error` then holds and `failed` tells).
bool next_byte(TextLineReader& r, char& byte, bool& failed, int& error) {
    if (r.at_end) {
        return false;
    }
    if (r.position == r.buffered) {
        std::size_t got = 0;
        if (!r.file->read_at(r.offset, r.buffer, sizeof r.buffer, got, error)) {
            failed = true;
            r.at_end = true;
            return false;
        }
        r.offset += got;
        r.buffered = got;
        r.position = 0;
        if (got == 0) {
            r.at_end = true;
            return false;
        }
    }
    byte = r.buffer[r.position++];
    // Bytes already buffered behind this one are never returned, as `at_end` is tested before the
    // buffer.
    if (byte == kEndOfFile) {
        r.at_end = true;
        return false;
    }
    return true;
}

bool peek_byte(TextLineReader& r, char& byte, bool& failed, int& error) {
    if (!next_byte(r, byte, failed, error)) {
        return false;
    }
    // Works after a refill too: the byte just taken left `position` at 1 or more.
    --r.position;
    return true;
}

}  // namespace

TextLineReader make_text_line_reader(InputFile& file) {
    TextLineReader reader;
    reader.file = &file;
    return reader;
}

bool read_text_line(TextLineReader& reader, std::string& line, int& error) {
    line.clear();
    bool failed = false;
    char byte = 0;
    while (next_byte(reader, byte, failed, error)) {
        if (byte == '\r') {
            char following = 0;
            // With CR as the buffer's last byte, the peek refills it and finds LF at position 0,
            // which the increment skips.
            if (peek_byte(reader, following, failed, error) && following == '\n') {
                ++reader.position;
            }
            break;
        }
        if (byte == '\n') {
            break;  // as a Unix editor ends its lines
        }
        if (line.size() < kMaxTextLine) {
            line.push_back(byte);
        }
    }
    // A failed peek after CR also gives false, though `line` is then complete.
    return !failed;
}

bool write_text_line(OutputFile& file, std::string_view text, int& error) {
    return file.write(text, error) && file.write(kLineEnd, error);
}

void append_text_line(std::string& bytes, std::string_view text) {
    bytes += text;
    bytes += kLineEnd;
}

}  // namespace plume
