// An output stream that keeps its bytes, and optionally draws them on a
// text screen through the ANSI interpreter (as a console driver would).
#pragma once

#include <string>

#include "platform/ansi_interpreter.h"
#include "platform/output_stream.h"

namespace plume {

class MemoryOutputStream final : public OutputStream {
public:
    MemoryOutputStream() = default;
    explicit MemoryOutputStream(TextScreen& screen) : screen_(&screen) {}
    bool write(std::string_view bytes, int& error) override;

    const std::string& bytes() const { return bytes_; }
    // Makes every later write fail with this error.
    void fail_writes(int error) { failure_ = error; }

private:
    std::string bytes_;
    TextScreen* screen_ = nullptr;
    AnsiInterpreter interpreter_;
    int failure_ = 0;
};

}  // namespace plume
