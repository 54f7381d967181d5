# Writes a C++ source that defines `const char* const Vantor4::<SYMBOL>` holding the bytes of INPUT.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name -P EmbedText.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace Vantor4 {\n"
  "namespace {\n"
  "const char Bytes[] = {\n    ${bytes}0x00};\n"
  "}\n"
  "extern const char* const ${SYMBOL};\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "const char* const ${SYMBOL} = Bytes;\n"
  "const std::size_t ${SYMBOL}Size = ${byteCount};\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
