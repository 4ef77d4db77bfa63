# Helpers shared by every folder: one library per folder, tests beside it.

set(ZYR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wno-missing-field-initializers)

# Paths in objects relative to the checkout: clones in other folders share
# compiler-cache entries and produce the same objects.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Main-thread checks (fnd/ThreadCheck.h) in debug and sanitizer builds.
add_compile_definitions($<$<CONFIG:Debug>:ZYR_THREAD_CHECKS>)
if(ZYR_SANITIZE)
  add_compile_definitions(ZYR_THREAD_CHECKS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZYR_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# Root of the tree is the include root of the system's own code:
#   #include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
set(ZYR_ROOT_INCLUDE ${CMAKE_SOURCE_DIR})

# zyr_library(<name> [PUBLIC_INCLUDE dir] SOURCES ... DEPS ... [PRIVATE_DEPS ...])
function(zyr_library name)
  cmake_parse_arguments(A "" "PUBLIC_INCLUDE" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ZYR_WARNINGS})
  target_include_directories(${name} PUBLIC ${ZYR_ROOT_INCLUDE})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# zyr_test(<name> SOURCES ... DEPS ... [RESOURCE_LOCK lock] [TIMEOUT s])
# One CTest entry per test case, so cases run in parallel. Tests that bind the
# fixed USB ports pass RESOURCE_LOCK usb_ports.
function(zyr_test name)
  cmake_parse_arguments(A "" "RESOURCE_LOCK;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ZYR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} zyr_testmain GTest::gtest GTest::gmock)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # The test main sets QT_QPA_PLATFORM=offscreen; resources are found from the
  # source tree (fnd's ZYR_SOURCE_DIR), so no environment is needed here.
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
