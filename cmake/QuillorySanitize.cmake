# Sanitizer builds (QUILLORY_SANITIZE): every target, SQLite included, with AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding ends the process, so a test run fails on it.
# GCC leaves conversions of out-of-range doubles to integers out of "undefined".
#
# The leaks of system libraries that LeakSanitizer is to ignore are listed, each with why, in
# cmake/leak-suppressions.txt. The list is compiled into every program of the build rather
# than named in LSAN_OPTIONS: the tests run programs as another user, from copies in folders
# of their own, where a path to the checkout may not be readable, and LeakSanitizer ends a
# program whose suppressions file it cannot read.
#
# An allocation's stack is taken by following frame pointers, which stops at the first system
# library built without them (libwayland-client is one), so the frames that show whose memory
# it is are lost. quillory on Qt's Wayland platform plugin takes its stacks by the unwind
# tables instead (cmake/full_allocation_stacks.cpp), so that the list can name Qt's frames.
# That doubles the program's time, which the tests that run it elsewhere cannot spare within
# their deadlines, so it decides as it starts.

if(NOT QUILLORY_SANITIZE)
  return()
endif()

set(_sanitizers -fsanitize=address,undefined,float-cast-overflow)
add_compile_options(${_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(${_sanitizers})

set(_leaks_list ${CMAKE_CURRENT_LIST_DIR}/leak-suppressions.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_leaks_list})
file(READ ${_leaks_list} QUILLORY_LEAK_SUPPRESSIONS)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/leak_suppressions.cpp @ONLY CONTENT [[
// Made by cmake/QuillorySanitize.cmake from cmake/leak-suppressions.txt; LeakSanitizer asks
// every program for it when it checks for leaks at exit.
extern "C" const char* __lsan_default_suppressions() {
    return R"quillory(@QUILLORY_LEAK_SUPPRESSIONS@)quillory";
}
]])
add_library(quillory_leak_suppressions OBJECT ${PROJECT_BINARY_DIR}/leak_suppressions.cpp)

# The programs that the tests run on Qt's Wayland platform plugin.
set(_full_stack_programs quillory)
add_library(quillory_full_allocation_stacks OBJECT ${CMAKE_CURRENT_LIST_DIR}/full_allocation_stacks.cpp)
# Runs before the sanitizers are set up, so it is not itself checked.
target_compile_options(quillory_full_allocation_stacks PRIVATE -fno-sanitize=all)

# Adds the list to every program defined in `folder` and the folders below it; called once all
# are defined.
function(quillory_suppress_known_leaks folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:quillory_leak_suppressions>)
      if(target IN_LIST _full_stack_programs)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:quillory_full_allocation_stacks>)
      endif()
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(below IN LISTS folders)
    quillory_suppress_known_leaks(${below})
  endforeach()
endfunction()
