# Small helpers so every area declares its targets the same way.

# A core library: no Qt. Registered so that tessly_all_core links every one.
function(tessly_core_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY TESSLY_CORE_LIBS ${name})
endfunction()

# A Qt library or program part (windows, shell).
function(tessly_gui_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} Qt6::Widgets)
  set_property(GLOBAL APPEND PROPERTY TESSLY_GUI_LIBS ${name})
endfunction()

function(_tessly_test_common name)
  target_compile_definitions(${name} PRIVATE
    TESSLY_CORPUS_DIR="${TESSLY_CORPUS_DIR}"
    TESSLY_ASSETS_DIR="${TESSLY_ASSETS_DIR}"
    TESSLY_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endfunction()

# A GoogleTest executable of core code; each TEST becomes a CTest case.
function(tessly_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  _tessly_test_common(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS core)
endfunction()

# A GUI test: GoogleTest or Qt Test code driving real windows offscreen.
function(tessly_gui_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} Qt6::Test Qt6::Widgets GTest::gtest)
  _tessly_test_common(${name})
  add_test(NAME ${name} COMMAND ${name})
  # A dialog nobody answers would otherwise hold the run for CTest's 25 minutes.
  set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 240
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSLY_STEADY_PREVIEWS=1;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
endfunction()

# A Google Benchmark executable.
function(tessly_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(OpenCV_FOUND)
    target_include_directories(${name} PRIVATE ${OpenCV_INCLUDE_DIRS})
    target_link_libraries(${name} PRIVATE ${OpenCV_LIBS})
    target_compile_definitions(${name} PRIVATE TESSLY_HAVE_OPENCV=1)
  endif()
endfunction()

# Compiles a data file into target as `const unsigned char <symbol>[]` with
# `const size_t <symbol>Size`, so programs without Qt resources (the command
# line) carry it too. A change of the file reconfigures.
function(tessly_embed_file target symbol file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
       "#include <cstddef>\nextern const unsigned char ${symbol}[] = {\n${bytes}\n};\nextern const size_t ${symbol}Size = ${size};\n")
  target_sources(${target} PRIVATE ${out})
endfunction()
