# Warnings for our own targets only (third-party sources stay quiet).
function(quillory_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Compiles the target's sources together, eight to a file, when QUILLORY_UNITY_APP is on.
function(quillory_compile_together target)
  if(QUILLORY_UNITY_APP)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC takes a source included into the batch for a header and warns of every coroutine
      # frame holding a type from an anonymous namespace.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Sources of one folder (not recursive), re-globbed when files come or go.
function(quillory_glob_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(quillory_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# quillory_precompile_headers(<target> <header>): `header` is compiled once for the target and
# included first in each of its sources, when QUILLORY_PRECOMPILE_HEADERS is on and the
# target has enough sources to repay building it (a precompiled header is specific to the
# definitions of its target, so targets cannot share one).
function(quillory_precompile_headers target header)
  if(NOT QUILLORY_PRECOMPILE_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count GREATER_EQUAL 8)
    target_precompile_headers(${target} PRIVATE ${header})
    if(QUILLORY_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # What the compiler cache needs to see the precompiled header a source was built with.
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

# quillory_install_naming_program(<source> <folder> [RENAME <name>] EDIT <code>): installs the
# text file `source` into `folder` (as install(FILES) takes it) after <code>, CMake code run
# when installing, has changed the variable `text` (the file's content); <code> may read
# `program`, the path at which this installation puts the quillory program. That path is
# worked out when installing, from the prefix the installation uses (`cmake --install
# --prefix`, CPack's /usr), not from the one configured; DESTDIR only stages the files and is
# no part of it. Write <code> as a bracket argument, so that it is read when installing.
function(quillory_install_naming_program source folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "RENAME;EDIT" "")
  get_filename_component(name ${source} NAME)
  if(arg_RENAME)
    set(name ${arg_RENAME})
  endif()
  set(script ${PROJECT_BINARY_DIR}/install-steps/${name}.cmake)
  file(WRITE ${script}
    "set(source [==[${source}]==])\n"
    "set(folder [==[${folder}]==])\n"
    "set(name [==[${name}]==])\n"
    "set(bindir [==[${CMAKE_INSTALL_BINDIR}]==])\n"
    "set(steps [==[${PROJECT_BINARY_DIR}/install-steps]==])\n")
  file(APPEND ${script} [==[
set(program "${bindir}/quillory")
if(NOT IS_ABSOLUTE "${program}")
  set(program "${CMAKE_INSTALL_PREFIX}/${program}")
endif()
# A relative prefix is taken from the folder the installation runs in, as file(INSTALL) takes it.
get_filename_component(program "${program}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
file(READ "${source}" text)
]==] "${arg_EDIT}\n" [==[
# A file of its own for each installation: a package and an installation elsewhere may be made
# from one build folder at the same time.
string(SHA1 installation "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
file(WRITE "${steps}/${installation}/${name}" "${text}")
if(NOT IS_ABSOLUTE "${folder}")
  set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
endif()
file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${steps}/${installation}/${name}")
]==])
  install(SCRIPT ${script})
endfunction()
