# Compile settings every target of ours shares, and small helpers to declare
# programs, libraries and tests the same way everywhere.

option(VELMORA_WERROR "treat warnings as errors" OFF)
option(VELMORA_SANITIZE "build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(velmora_options INTERFACE)
target_compile_options(velmora_options INTERFACE -Wall -Wextra $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
target_compile_features(velmora_options INTERFACE cxx_std_20)
if(WIN32)
  # Program texts are GBK bytes, as on a Chinese Windows; sources stay UTF-8.
  target_compile_options(velmora_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=GBK>)
  target_compile_definitions(velmora_options INTERFACE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
  # No MinGW runtime DLL ships beside the programs.
  target_link_options(velmora_options INTERFACE -static -static-libgcc -static-libstdc++)
else()
  target_compile_options(velmora_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-finput-charset=UTF-8>)
endif()
if(VELMORA_SANITIZE)
  target_compile_options(velmora_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(velmora_options INTERFACE -fsanitize=address,undefined)
endif()

# nlohmann/json is header-only. The cross builds see Debian's copy through a folder of its
# own: adding /usr/include would put the host's C library headers before MinGW's.
set(VELMORA_JSON_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(COPY /usr/include/nlohmann DESTINATION ${VELMORA_JSON_INCLUDE})
add_library(velmora_json INTERFACE)
target_include_directories(velmora_json SYSTEM INTERFACE ${VELMORA_JSON_INCLUDE})

# Where the shipped programs and components land together: the run folder.
set(VELMORA_RUN_DIR ${CMAKE_BINARY_DIR}/bin)

# The icon the shipped programs carry as their icon 1 (drawn by scripts/make_program_icon.py).
set(VELMORA_PROGRAM_ICON ${PROJECT_SOURCE_DIR}/assets/program.ico)

# velmora_program(target OUTPUT name DESCRIPTION text MANIFEST user|admin [ICON file] SOURCES ... LIBS ...):
# a Windows GUI program in the run folder, with its manifest, version resource and icon.
function(velmora_program target)
  cmake_parse_arguments(P "" "OUTPUT;DESCRIPTION;MANIFEST;ICON" "SOURCES;LIBS" ${ARGN})
  set(OUTPUT ${P_OUTPUT})
  set(DESCRIPTION ${P_DESCRIPTION})
  set(MANIFEST ${PROJECT_SOURCE_DIR}/assets/manifests/${P_MANIFEST}.manifest)
  set(ICON_LINE "")
  if(P_ICON)
    set(ICON_LINE "1 ICON \"${P_ICON}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/assets/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  # The resource compiler names no dependencies of its own: a changed manifest or icon must
  # still rebuild the program.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS "${MANIFEST};${P_ICON}")
  add_executable(${target} WIN32 ${P_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  target_link_libraries(${target} PRIVATE velmora_options ${P_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_RUN_DIR})
  if(P_OUTPUT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT})
  endif()
endfunction()

# velmora_component(target OUTPUT name SOURCES ... LIBS ... [DEF file]): a DLL of ours in the run folder.
function(velmora_component target)
  cmake_parse_arguments(P "" "OUTPUT;DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES})
  target_link_libraries(${target} PRIVATE velmora_options ${P_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_RUN_DIR} PREFIX "")
  if(P_OUTPUT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT})
  endif()
  if(P_DEF)
    # Undecorated export names in the 32-bit build, where stdcall names carry @n: the
    # .def file names them bare and the linker matches them to the decorated symbols.
    target_link_options(${target} PRIVATE ${P_DEF} -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  endif()
endfunction()

# velmora_unit_test(name SOURCES ... LIBS ... [COPY files] [SERVER script]): one GoogleTest program,
# run once by CTest. Each test program gets a folder of its own, since some modules keep files beside
# the executable; the COPY files are copied into it. A SERVER script ("script run -- command") starts
# the servers the test talks to, runs the test program and stops them again.
function(velmora_unit_test name)
  cmake_parse_arguments(T "" "SERVER" "SOURCES;LIBS;COPY" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE velmora_options ${T_LIBS} GTest::gtest_main GTest::gmock)
  set(dir ${CMAKE_BINARY_DIR}/unit/${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  foreach(file IN LISTS T_COPY)
    add_custom_command(TARGET ${name} POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${dir})
  endforeach()
  if(T_SERVER)
    add_test(NAME ${name} COMMAND /usr/bin/python3 ${T_SERVER} run -- ${CMAKE_CROSSCOMPILING_EMULATOR}
             $<TARGET_FILE:${name}> --gtest_color=no WORKING_DIRECTORY ${dir})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${dir})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "VELMORA_SOURCE=${PROJECT_SOURCE_DIR};VELMORA_BINARY=${CMAKE_BINARY_DIR}")
endfunction()
