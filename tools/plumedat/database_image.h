// PLUME.DAT as plumedat sees it: made from thoughts, and read back and
// checked a block of records at a time, so that memory stays flat whatever
// the file's size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/output_stream.h"
#include "support/command_line.h"

namespace plume {

// One record per thought, each filled with zero bytes, handed to `file` a
// block of records at a time: a database of any size takes one block of
// memory beyond its thoughts. False with `error` set when a write failed.
bool write_database(OutputFile& file, const std::vector<std::string>& thoughts, int& error);

// The database of `thoughts` under `target`, replaced whole or left as it
// was, and its folder synced: once it answers EX_OK, the run may say
// "wrote", a power loss keeping the new file. Any other status after
// saying why on `err`.
int save_database(const ToolText& tool, OutputStream& err, FileSystem& files, const std::string& target,
                  const std::vector<std::string>& thoughts);

struct DatabaseReport {
    std::uint64_t records = 0;
    std::uint64_t trailing_bytes = 0;
    std::uint64_t defects = 0;      // none for a sound database
    std::uint64_t full_length = 0;  // thoughts of 70 characters, of which the ANSI display shows 69
};

// The line that tells how many thoughts are 70 characters long, whose last
// character the ANSI display's 69 columns leave out; empty for none.
std::string full_length_note(std::uint64_t count);

// Each defect is handed to `report_defect` as one line: first those of the
// whole file (no complete record, too many, trailing bytes), then those of
// the records in order (a length byte over 70, an empty thought, a control
// byte in a thought). Only the first 32,768 records are read, the most a
// database holds, so that a file of any size is checked at once. False
// with `error` set when a read failed.
bool check_database(InputFile& file, DatabaseReport& report,
                    const std::function<void(const std::string&)>& report_defect, int& error);

// The thought of every complete record of the first 32,768, in order, a
// length above 70 cut to 70 as the generator reads it; `beyond` counts the
// complete records after those, which are never read.
bool read_thoughts(InputFile& file, const std::function<void(std::string_view)>& take, std::uint64_t& beyond,
                   int& error);

}  // namespace plume
