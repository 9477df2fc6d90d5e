# The pinned SQLite amalgamation that scripts/install-deps caches outside the build tree.
# Both programs link this one static copy; the system libsqlite3 is never linked.
set(_sqlite_version 3520000)
if(DEFINED ENV{QUILLORY_CACHE})
  set(_cache $ENV{QUILLORY_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_cache $ENV{XDG_CACHE_HOME}/quillory)
else()
  set(_cache $ENV{HOME}/.cache/quillory)
endif()
set(QUILLORY_SQLITE_DIR ${_cache}/sqlite-${_sqlite_version} CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
if(NOT EXISTS ${QUILLORY_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLite amalgamation not found in ${QUILLORY_SQLITE_DIR}: run scripts/install-deps")
endif()

add_library(quillory_sqlite STATIC ${QUILLORY_SQLITE_DIR}/sqlite3.c)
target_include_directories(quillory_sqlite SYSTEM PUBLIC ${QUILLORY_SQLITE_DIR})
target_compile_definitions(quillory_sqlite PUBLIC
  SQLITE_ENABLE_FTS5 SQLITE_THREADSAFE=1 SQLITE_DQS=0
  # Older libraries may hold an FTS4 table that migrating drops; dropping needs the module.
  SQLITE_ENABLE_FTS3
  # carray(): the store hands sets of rowids to a query as one array parameter.
  SQLITE_ENABLE_CARRAY)
# Our code never steps into SQLite: without debug information the amalgamation compiles in
# three quarters of the time.
target_compile_options(quillory_sqlite PRIVATE -w -g0)
target_link_libraries(quillory_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
