# The editing component: Scintilla for GTK 3, compiled from the source that scripts/setup.sh
# unpacks (Debian's scite source package) into third_party/scintilla.
set(SCINTILLA_ROOT ${CMAKE_SOURCE_DIR}/third_party/scintilla)
if(NOT EXISTS ${SCINTILLA_ROOT}/src/Editor.cxx)
  message(FATAL_ERROR "The editing component is missing: run scripts/setup.sh build first")
endif()
file(GLOB SCINTILLA_SOURCES ${SCINTILLA_ROOT}/src/*.cxx ${SCINTILLA_ROOT}/gtk/*.cxx)
# One change of our own, applied to a copy in the build tree (the unpacked source stays as it
# came): a caret move or a line made visible wraps only the lines in sight and leaves the rest to
# the idle wrapping, instead of wrapping the whole rest of a large document at once.
find_program(PATCH_PROGRAM patch REQUIRED)
set(SCINTILLA_PATCH ${CMAKE_SOURCE_DIR}/cmake/scintilla-wrap-in-sight.patch)
set(SCINTILLA_PATCHED_EDITOR ${CMAKE_BINARY_DIR}/scintilla-patched/Editor.cxx)
add_custom_command(
  OUTPUT ${SCINTILLA_PATCHED_EDITOR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/scintilla-patched
  COMMAND ${PATCH_PROGRAM} --quiet --forward -o ${SCINTILLA_PATCHED_EDITOR}
          ${SCINTILLA_ROOT}/src/Editor.cxx ${SCINTILLA_PATCH}
  DEPENDS ${SCINTILLA_ROOT}/src/Editor.cxx ${SCINTILLA_PATCH}
  VERBATIM)
list(REMOVE_ITEM SCINTILLA_SOURCES ${SCINTILLA_ROOT}/src/Editor.cxx)
list(APPEND SCINTILLA_SOURCES ${SCINTILLA_PATCHED_EDITOR})
add_library(scintilla_gtk STATIC ${SCINTILLA_SOURCES} ${SCINTILLA_ROOT}/gtk/scintilla-marshal.c)
target_compile_definitions(scintilla_gtk PUBLIC GTK PRIVATE NDEBUG)
target_include_directories(scintilla_gtk SYSTEM PUBLIC ${SCINTILLA_ROOT}/include
  PRIVATE ${SCINTILLA_ROOT}/src ${SCINTILLA_ROOT}/gtk)
target_link_libraries(scintilla_gtk PUBLIC PkgConfig::GTK3)
# Its own code is not ours to fix: no warnings from it.
target_compile_options(scintilla_gtk PRIVATE -w -O2)
set_target_properties(scintilla_gtk PROPERTIES POSITION_INDEPENDENT_CODE ON)
