# Test executables: one CTest entry per executable, so that the cross build
# starts Wine once per executable rather than once per case.
if(CMAKE_CROSSCOMPILING)
  # GoogleTest from Debian's source package, built with the cross compiler.
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  set(VORNEL_GTEST_LIBS gtest gtest_main gmock)
else()
  find_package(GTest REQUIRED)
  set(VORNEL_GTEST_LIBS GTest::gtest GTest::gtest_main GTest::gmock)
endif()

# vornel_add_test(<name> SOURCES <files...> LIBS <libs...>)
function(vornel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${VORNEL_GTEST_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# vornel_add_library(<name> DEPS <libs...> [EXCLUDE <files...>]): the sources
# of the current folder but the excluded ones (built into another target),
# the platform-specific ones (*_win32.cpp / *_posix.cpp) picked by target.
function(vornel_add_library name)
  cmake_parse_arguments(L "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM all ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  set(srcs)
  foreach(f IN LISTS all)
    if(f MATCHES "_win32\\.cpp$")
      if(WIN32)
        list(APPEND srcs ${f})
      endif()
    elseif(f MATCHES "_posix\\.cpp$")
      if(NOT WIN32)
        list(APPEND srcs ${f})
      endif()
    else()
      list(APPEND srcs ${f})
    endif()
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# vornel_test_uses_screen(<tests...>): under Wine every test's windows share
# one virtual desktop, and a picture copied from the screen (controls that do
# not print themselves) is only right while no other test's window covers
# it: such tests take turns. Headless on Linux, where nothing is shared.
function(vornel_test_uses_screen)
  if(WIN32)
    set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK wine_desktop)
  endif()
endfunction()

# vornel_add_test_dir(<name> LIBS <libs...>): every test_*.cpp of the current
# folder in one executable.
function(vornel_add_test_dir name)
  cmake_parse_arguments(D "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(srcs)
    vornel_add_test(${name} SOURCES ${srcs} LIBS ${D_LIBS})
  endif()
endfunction()

# vornel_embed_settings(<target> <file.settings> <Symbol>): compiles the text
# of a settings file into <target> as `const char vornel::<Symbol>[]`; the
# class whose resource it is declares `extern const char <Symbol>[];` and
# hands it to SetResource. Regenerated whenever the file changes.
set(VORNEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VornelEmbed.cmake)
function(vornel_embed_settings target file symbol)
  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${VORNEL_EMBED_SCRIPT}
    DEPENDS "${input}" "${VORNEL_EMBED_SCRIPT}"
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# vornel_add_vst_plugin(<name> [ENTRY <symbol>] SOURCES <files...> [LIBS <libs...>]
#                       [DEFINITIONS <defs...>]): a VST 2 plug-in library
# (<name>.so / <name>.dll, no prefix) in ${CMAKE_BINARY_DIR}/vst whose export
# "main" is the C function ENTRY (no "main" without it). The entry cannot be
# called main in the source: C++ reserves that name for the program.
set(VORNEL_VST_DIR ${CMAKE_BINARY_DIR}/vst)
function(vornel_add_vst_plugin name)
  cmake_parse_arguments(P "" "ENTRY" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${P_DEFINITIONS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VORNEL_VST_DIR})
  if(P_ENTRY)
    if(WIN32)
      set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
      file(WRITE ${def} "EXPORTS\n  main=${P_ENTRY}\n")
      target_sources(${name} PRIVATE ${def})
    else()
      target_link_options(${name} PRIVATE -Wl,--defsym=main=${P_ENTRY})
    endif()
  endif()
  if(NOT WIN32)
    # What the static libraries hold stays the plug-in's own: a host that
    # carries the same code binds its copy, the plug-in this one.
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  endif()
endfunction()
