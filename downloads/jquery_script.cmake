# The published jQuery 3.2.1 minified script, embedded in the program as one text. The
# setup fetches it into the cache (scripts/setup.d/30-jquery.sh); its digest is checked
# here again, so no other file can slip into the build.
set(JQUERY_DIR "$ENV{JQUERY_DIR}" CACHE PATH "the folder of the published jquery.min.js 3.2.1")
if(NOT JQUERY_DIR)
  # Configured once without the setup's environment: the setup's cache folder.
  if(DEFINED ENV{JQUERY_DIR})
    set(JQUERY_DIR "$ENV{JQUERY_DIR}" CACHE PATH "the folder of the published jquery.min.js 3.2.1" FORCE)
  else()
    set(JQUERY_DIR "$ENV{HOME}/.cache/velmora/jquery" CACHE PATH "the folder of the published jquery.min.js 3.2.1" FORCE)
  endif()
endif()
set(jquery_file ${JQUERY_DIR}/jquery.min.js)
set(jquery_digest 87083882cc6015984eb0411a99d3981817f5dc5c90ba24f0940420c5548d82de)
if(NOT EXISTS ${jquery_file})
  message(FATAL_ERROR "${jquery_file} is missing: run scripts/setup.sh")
endif()
file(SHA256 ${jquery_file} digest)
if(NOT digest STREQUAL jquery_digest)
  message(FATAL_ERROR "${jquery_file} is not the published jQuery 3.2.1")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${jquery_file})
file(READ ${jquery_file} jquery_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," jquery_bytes "${jquery_hex}")
set(JQUERY_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/jquery_script.cpp)
file(WRITE ${JQUERY_SOURCE}.part
"// Made by the build from jquery.min.js 3.2.1.\n#include \"wke_view.h\"\n\nnamespace {\nconst char kJQuery[] = {${jquery_bytes}};\n}  // namespace\n\nconst std::string& JQueryScript() {\n    static const std::string* script = new std::string(kJQuery, sizeof kJQuery);\n    return *script;\n}\n")
file(COPY_FILE ${JQUERY_SOURCE}.part ${JQUERY_SOURCE} ONLY_IF_DIFFERENT)
