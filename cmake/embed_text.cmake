# Writes OUTPUT, a C++ source that holds the file INPUT as the text returned
# by the function NAME (in namespace vantrel), so the program carries it.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Made by cmake/embed_text.cmake from ${INPUT}: do not edit.\n#include <string>\n\nnamespace vantrel {\n\nnamespace {\nconst unsigned char kBytes[] = {${bytes}};\n}  // namespace\n\nstd::string ${NAME}() { return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes); }\n\n}  // namespace vantrel\n")
