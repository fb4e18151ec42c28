// Files as the programs use them: existence, read-only input, and output
// that replaces its target whole.
//
// Every name resolves without regard to letter case, component by component
// (see path_case.h): an exact match wins, otherwise a case-insensitive one;
// a name that does not exist yet is created as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace plume {

class InputFile {
public:
    virtual ~InputFile() = default;
    virtual bool size(std::uint64_t& bytes, int& error) = 0;
    // Reads up to `count` bytes at `offset`; `got` falls short only at the end.
    virtual bool read_at(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got, int& error) = 0;
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual bool write(std::string_view bytes, int& error) = 0;
    // Completes the file. A regular file is replaced whole only here; an
    // output destroyed without a successful commit leaves the target as it
    // was and nothing beside it.
    virtual bool commit(int& error) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True when the directory holds an entry of that name, of any kind.
    virtual bool exists(std::string_view name) = 0;
    // Null with `error` set when the name cannot be opened (a directory
    // cannot be opened for input).
    virtual std::unique_ptr<InputFile> open_input(std::string_view name, int& error) = 0;
    // Null with `error` set when the file cannot be created: an invalid
    // name, a missing directory, a directory of that name, or a file that
    // cannot be replaced.
    virtual std::unique_ptr<OutputFile> create_output(std::string_view name, int& error) = 0;
};

}  // namespace plume
