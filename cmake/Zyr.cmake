# Helpers shared by every folder: one library per folder, tests beside it.

set(ZYR_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
    -Wno-missing-field-initializers)
# CI builds with warnings as errors (scripts/build with ZYR_WERROR=1): a new
# warning in our own code fails the run. Off by default, so a newer compiler's
# new warnings do not stop a user's build.
option(ZYR_WERROR "Warnings in the tree's own code are errors" OFF)
if(ZYR_WERROR)
  list(APPEND ZYR_WARNINGS -Werror)
endif()

# Paths in objects relative to the checkout: clones in other folders share
# compiler-cache entries and produce the same objects.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Debug information: line tables and function names by default (backtraces,
# sanitizer reports, profiles); full costs a quarter of each unit's compile.
set(ZYR_DEBUG_INFO lines CACHE STRING "Debug information: lines or full")
set_property(CACHE ZYR_DEBUG_INFO PROPERTY STRINGS lines full)
if(ZYR_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endif()

# The fastest linker installed: mold, then lld (linking zyrpilot: 5.3 s with
# the default linker, 1.0 s with lld).
set(ZYR_LINKER auto CACHE STRING "Linker: auto, mold, lld or default")
if(ZYR_LINKER STREQUAL "auto")
  include(CheckLinkerFlag)
  foreach(ld mold lld)
    check_linker_flag(CXX -fuse-ld=${ld} ZYR_LINKER_${ld})
    if(ZYR_LINKER_${ld})
      add_link_options(-fuse-ld=${ld})
      break()
    endif()
  endforeach()
elseif(NOT ZYR_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${ZYR_LINKER})
endif()

# The application's relocations packed: the table the loader reads at each
# start, and which then stays resident, shrinks from 1.4 MiB to 140 KiB. GNU ld
# marks packed ones for the loader, mold and lld here do not (the loader would
# refuse the binary); it takes 4 s more to link.
option(ZYR_PACK_RELOCATIONS "Link the application with packed relative relocations" ON)
if(ZYR_PACK_RELOCATIONS AND NOT ZYR_SANITIZE AND NOT ZYR_TSAN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=bfd;-Wl,-z,pack-relative-relocs" ZYR_LINKER_PACKS_RELOCATIONS)
endif()
function(zyr_pack_relocations target)
  if(ZYR_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

# Unity build: each library and test compiles its sources in batches. The
# batch files include the sources by paths relative to the tree's root (found
# through the root include directory), so a clone in another folder produces
# the same batch files and shares their compiler-cache entries (CMake's own
# UNITY_BUILD writes absolute paths). File-local names must differ within a
# library; a source that cannot share a batch sets ZYR_UNITY_SKIP on itself.
option(ZYR_UNITY "Compile sources in batches" ON)
# 16: each batch parses the standard library and the common headers and
# compiles their inline code once; 8 paid that twice as often.
set(ZYR_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

function(zyr_unity target)
  if(NOT ZYR_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(batch "")
  set(count 0)
  set(index 0)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.unity)
  foreach(src IN LISTS sources)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    get_source_file_property(skip ${abs} ZYR_UNITY_SKIP)
    string(FIND "${abs}/" "${CMAKE_BINARY_DIR}/" in_build)
    if(NOT abs MATCHES "\\.(cpp|cc|cxx)$" OR rel MATCHES "^\\.\\./" OR in_build EQUAL 0 OR skip)
      list(APPEND kept ${src})
      continue()
    endif()
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL ZYR_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${batch}" @ONLY)
      list(APPEND kept ${dir}/unity_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${batch}" @ONLY)
    list(APPEND kept ${dir}/unity_${index}.cpp)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # g++ takes an included source for a header and warns on its file-local types.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Main-thread checks (fnd/ThreadCheck.h) in debug and sanitizer builds.
add_compile_definitions($<$<CONFIG:Debug>:ZYR_THREAD_CHECKS>)
# The sanitizer build compiles at -O0 (asserts stay on: Debug has no NDEBUG):
# -O1 took half again the CPU to build. The libraries the suite spends its
# time in (the byte paths, the views and the compositor, the emulator's
# pictures, the video, the web fakes' pictures) keep -O1, so the suite slows
# by less than the build gains. A build folder keeps the list it was configured with.
set(ZYR_SANITIZE_OPTIMIZE -O0 CACHE STRING "Optimization in the sanitizer build")
set(ZYR_SANITIZE_OPTIMIZED_LIBRARIES fnd dispatch ui zyrpack zyrprotocol zyrcomm zyrmidware zyrparams zyrtelemetry
    zyremulator zyrvideo av gl vt crypto geo webfakes
    CACHE STRING "Libraries compiled at -O1 in the sanitizer build")
# Bounds on time and memory in tests scale by this in the sanitizer builds
# (fnd::testing::kSanitizerFactor is the same rule in C++).
if(ZYR_SANITIZE OR ZYR_TSAN)
  set(ZYR_BOUND_FACTOR 4)
else()
  set(ZYR_BOUND_FACTOR 1)
endif()
if(ZYR_SANITIZE)
  add_compile_definitions(ZYR_THREAD_CHECKS)
  add_compile_options($<$<CONFIG:Debug>:${ZYR_SANITIZE_OPTIMIZE}>)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # Executables at fixed addresses: a test executable's four million relative relocations (70 of its
  # 350 MB) are neither written at each link nor applied at each start (a fifth of a link's time and
  # of an empty run's).
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(ZYR_TSAN)
  # -O1: at -O0 the checked suite ran past its time-outs.
  add_compile_options($<$<CONFIG:Debug>:-O1>)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)

# Root of the tree is the include root of the system's own code:
#   #include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
set(ZYR_ROOT_INCLUDE ${CMAKE_SOURCE_DIR})

# zyr_library(<name> [PUBLIC_INCLUDE dir] SOURCES ... DEPS ... [PRIVATE_DEPS ...])
# zyr_soname(<var> <library file>): the name the loader finds a shared library
# by, for the libraries opened on first use (fnd/LazyLibrary.h) and not linked.
function(zyr_soname var library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^\n ]+)" found "${dump}")
  if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME in ${library}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

function(zyr_library name)
  cmake_parse_arguments(A "" "PUBLIC_INCLUDE" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ZYR_WARNINGS})
  target_include_directories(${name} PUBLIC ${ZYR_ROOT_INCLUDE})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
  if(ZYR_SANITIZE AND name IN_LIST ZYR_SANITIZE_OPTIMIZED_LIBRARIES)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
  zyr_unity(${name})
endfunction()

# Tests that bind the fixed USB ports 22345/22346 run each in a network
# namespace of its own where the machine gives one (scripts/netns-exec, probed
# here), so they run side by side; elsewhere they share the usb_ports lock.
option(ZYR_NETNS "Run the tests that bind the fixed USB ports in network namespaces when the machine allows it" ON)
set(ZYR_NETNS_EXEC ${CMAKE_SOURCE_DIR}/scripts/netns-exec)
set(ZYR_PORTS_RUN "")
if(ZYR_NETNS)
  execute_process(COMMAND ${ZYR_NETNS_EXEC} true RESULT_VARIABLE netns_rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 20)
  if(netns_rc EQUAL 0)
    set(ZYR_PORTS_RUN ${ZYR_NETNS_EXEC})
    message(STATUS "Port tests: each in a network namespace of its own")
  else()
    message(STATUS "Port tests: no network namespace here (${netns_rc}), they share the usb_ports lock")
  endif()
endif()

# Every test's command starts with scripts/test-time, which records its wall
# and CPU time when ZYR_TEST_TIMES names a file (CI's slowest tests).
set(ZYR_TEST_TIME ${CMAKE_SOURCE_DIR}/scripts/test-time)
# The command prefix of a test of the real application on the fixed ports.
set(ZYR_APP_RUN ${ZYR_TEST_TIME} ${ZYR_PORTS_RUN})

# zyr_ports_tests(<test>...): CTest entries whose command starts with
# ${ZYR_PORTS_RUN} and binds the fixed ports; they take the lock when no
# namespace wraps them.
function(zyr_ports_tests)
  if(NOT ZYR_PORTS_RUN)
    set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK usb_ports)
  endif()
endfunction()

# Test sources in optimized builds: -O2 on gtest's expanded assertions was
# half of a clean build's compile time; the libraries under test keep the
# build type's level (the sanitizer build has its own levels).
set(ZYR_TEST_OPTIMIZE -Og CACHE STRING "Optimization of the test executables' own sources in optimized builds (empty: the build type's)")

# zyr_test_executable(<name> SOURCES ... DEPS ...): an executable of
# GoogleTest cases and the test main, not registered with CTest (zyr_test
# registers it; the picture makers run it by hand).
function(zyr_test_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ZYR_WARNINGS})
  if(ZYR_TEST_OPTIMIZE)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${ZYR_TEST_OPTIMIZE}>)
  endif()
  # In the sanitizer builds the tests' own sources at -O0: a third of -O1's
  # compile time.
  if(ZYR_SANITIZE OR ZYR_TSAN)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} zyr_testmain GTest::gtest GTest::gmock)
  zyr_unity(${name})
endfunction()

# zyr_test(<name> SOURCES ... DEPS ... [SHARDS n] [USB_PORTS [PORT_CASES filter]]
#          [RESOURCE_LOCK lock] [TIMEOUT s])
# The executable's cases run in one process, or split into n CTest entries
# (gtest's sharding, NAME.KofN) for the big ones: a process per case cost more
# than the cases themselves in the sanitizer build. To run one case, run the
# executable with --gtest_filter. USB_PORTS: cases bind the fixed USB ports
# (all of them, or those of the gtest filter PORT_CASES): the executable runs
# in a network namespace of its own, or those cases take the usb_ports lock.
function(zyr_test name)
  cmake_parse_arguments(A "USB_PORTS" "RESOURCE_LOCK;TIMEOUT;PORT_CASES;SHARDS" "SOURCES;DEPS" ${ARGN})
  zyr_test_executable(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  # Every entry runs through the timing wrapper; cases on the fixed ports in
  # a namespace of their own, else under their lock. The test main sets
  # QT_QPA_PLATFORM=offscreen and resources are found from the source tree,
  # so no environment is needed here.
  set(run ${ZYR_TEST_TIME})
  set(locks ${A_RESOURCE_LOCK})
  set(filter "")
  if(A_USB_PORTS AND ZYR_PORTS_RUN)
    list(APPEND run ${ZYR_PORTS_RUN})
  elseif(A_USB_PORTS AND A_PORT_CASES)
    add_test(NAME ${name}.ports COMMAND ${run} $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_filter=${A_PORT_CASES})
    set_tests_properties(${name}.ports PROPERTIES TIMEOUT ${A_TIMEOUT} RESOURCE_LOCK "${locks};usb_ports")
    set(filter --gtest_filter=-${A_PORT_CASES})
  elseif(A_USB_PORTS)
    list(APPEND locks usb_ports)
  endif()
  foreach(k RANGE 1 ${A_SHARDS})
    set(test ${name})
    if(A_SHARDS GREATER 1)
      set(test ${name}.${k}of${A_SHARDS})
    endif()
    add_test(NAME ${test} COMMAND ${run} $<TARGET_FILE:${name}> --gtest_brief=1 ${filter} --shard=${k}/${A_SHARDS})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${A_TIMEOUT})
    if(locks)
      set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
  endforeach()
endfunction()
