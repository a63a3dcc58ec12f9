# velmora_embed_file(<function> <input> <output.cpp>): writes a source file whose function
# <function>() returns the input file's bytes, so a program carries its pictures inside.
function(velmora_embed_file function input output)
  file(READ ${input} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(WRITE ${output}.tmp
    "// Generated from ${input}.\n#include \"bytes.h\"\n\n"
    "Bytes ${function}() {\n    static const unsigned char data[] = {${bytes}};\n"
    "    return Bytes(data, data + sizeof data);\n}\n")
  file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
