# Writes a file's bytes as a C++ source that defines FUNCTION (in namespace
# plume) returning them as a std::string_view.
#   cmake -DIN=FILE -DOUT=SOURCE -DHEADER=HEADER -DFUNCTION=NAME -P embed_bytes.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR count "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.new"
  "// Made by embed_bytes.cmake from ${IN}.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace plume {\nnamespace {\n\nconstexpr unsigned char kBytes[${count}] = {\n${bytes}\n};\n\n}  // namespace\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n}\n\n}  // namespace plume\n")
file(RENAME "${OUT}.new" "${OUT}")
