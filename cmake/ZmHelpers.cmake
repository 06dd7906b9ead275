# Shared build rules: one library per layer or platform module, sources found by glob so that
# a new unit needs no edit here; warnings on and clean; two shared precompiled headers
# (Qt Core only, and the widget stack) so that each target does not build its own.

set(ZM_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

function(zm_common_options target)
  target_compile_options(${target} PRIVATE ${ZM_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
                             QT_NO_URL_CAST_FROM_STRING)
  if(ZM_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${ZM_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${ZM_SANITIZE})
  endif()
  if(ZM_FUZZ)
    # coverage for libFuzzer and AddressSanitizer in every target; only fuzz_* link libFuzzer itself
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address)
  endif()
endfunction()

# The two precompiled-header carriers. Every target reuses one of them.
function(zm_make_pch_targets)
  file(WRITE ${CMAKE_BINARY_DIR}/zm_pch_empty.cpp "// carries the shared precompiled headers\nnamespace { [[maybe_unused]] int zmPchCarrier = 0; }\n")
  add_library(zm_pch_core STATIC ${CMAKE_BINARY_DIR}/zm_pch_empty.cpp)
  target_link_libraries(zm_pch_core PUBLIC Qt6::Core Qt6::Network)
  zm_common_options(zm_pch_core)
  add_library(zm_pch_gui STATIC ${CMAKE_BINARY_DIR}/zm_pch_empty.cpp)
  target_link_libraries(zm_pch_gui PUBLIC Qt6::Core Qt6::Network Qt6::Gui Qt6::Widgets)
  zm_common_options(zm_pch_gui)
  if(ZM_PCH)
    target_precompile_headers(zm_pch_core PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h)
    target_precompile_headers(zm_pch_gui PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_gui.h)
  endif()
endfunction()

function(zm_use_pch target kind)
  if(ZM_PCH)
    target_precompile_headers(${target} REUSE_FROM zm_pch_${kind})
  endif()
endfunction()

# zm_add_layer(<target> DIR <dir> [GUI] [DEPS <libs...>] [EXCLUDE <regex>])
# A static library of every .cpp/.h under DIR.
function(zm_add_layer target)
  cmake_parse_arguments(A "GUI" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    # A layer that has no units yet still carries its dependencies.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${A_DIR})
  if(A_GUI)
    target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Network Qt6::Gui Qt6::Widgets ${A_DEPS})
    zm_use_pch(${target} gui)
  else()
    target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Network ${A_DEPS})
    zm_use_pch(${target} core)
  endif()
  zm_common_options(${target})
endfunction()

# The zone and locale the tests run in; scripts/sanitize.sh sets them to compare runs.
set(ZM_TEST_TZ "America/Sao_Paulo" CACHE STRING "Time zone the tests run in")
set(ZM_TEST_LC_ALL "C.UTF-8" CACHE STRING "Locale the tests run in")

# zm_add_qt_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels>])
# One Qt Test executable under CTest, headless, in a zone with daylight-saving changes (so that
# no date-time may shift by the zone's offset unnoticed).
function(zm_add_qt_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets ${A_LIBS})
  zm_common_options(${name})
  zm_use_pch(${name} gui)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=${ZM_TEST_LC_ALL};TZ=${ZM_TEST_TZ}"
    TIMEOUT 300 LABELS "${A_LABELS}")
endfunction()
