# The editing component: Scintilla for GTK 3, compiled from the source that scripts/setup.sh
# unpacks (Debian's scite source package) into third_party/scintilla.
set(SCINTILLA_ROOT ${CMAKE_SOURCE_DIR}/third_party/scintilla)
if(NOT EXISTS ${SCINTILLA_ROOT}/src/Editor.cxx)
  message(FATAL_ERROR "The editing component is missing: run scripts/setup.sh build first")
endif()
file(GLOB SCINTILLA_SOURCES ${SCINTILLA_ROOT}/src/*.cxx ${SCINTILLA_ROOT}/gtk/*.cxx)
# Changes of our own, each applied to a copy of one source file in the build tree (the unpacked
# source stays as it came; a file with several changes gets them in the order given):
# - a caret move or a line made visible wraps only the lines in sight and leaves the rest to the
#   idle wrapping, instead of wrapping the whole rest of a large document at once;
# - a drop keeps its line ends when the paste conversion is off, as a paste does (the component
#   converted every drop, whatever the setting);
# - the accessible object gives the length of an inserted or deleted text from the character
#   index it keeps, instead of counting its characters one at a time (seconds for a visualizer
#   copy of 100 MB).
find_program(PATCH_PROGRAM patch REQUIRED)
function(scintilla_patch source)
  get_filename_component(name ${source} NAME)
  set(patched ${CMAKE_BINARY_DIR}/scintilla-patched/${name})
  set(commands COMMAND ${CMAKE_COMMAND} -E copy ${SCINTILLA_ROOT}/${source} ${patched})
  set(patches)
  foreach(patch ${ARGN})
    list(APPEND commands COMMAND ${PATCH_PROGRAM} --quiet --forward --no-backup-if-mismatch
         ${patched} ${CMAKE_SOURCE_DIR}/cmake/${patch})
    list(APPEND patches ${CMAKE_SOURCE_DIR}/cmake/${patch})
  endforeach()
  add_custom_command(
    OUTPUT ${patched}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/scintilla-patched
    ${commands}
    DEPENDS ${SCINTILLA_ROOT}/${source} ${patches}
    VERBATIM)
  list(REMOVE_ITEM SCINTILLA_SOURCES ${SCINTILLA_ROOT}/${source})
  list(APPEND SCINTILLA_SOURCES ${patched})
  set(SCINTILLA_SOURCES ${SCINTILLA_SOURCES} PARENT_SCOPE)
endfunction()
scintilla_patch(src/Editor.cxx scintilla-wrap-in-sight.patch scintilla-drop-line-ends.patch)
scintilla_patch(gtk/ScintillaGTKAccessible.cxx scintilla-accessible-counts.patch)
add_library(scintilla_gtk STATIC ${SCINTILLA_SOURCES} ${SCINTILLA_ROOT}/gtk/scintilla-marshal.c)
target_compile_definitions(scintilla_gtk PUBLIC GTK PRIVATE NDEBUG)
target_include_directories(scintilla_gtk SYSTEM PUBLIC ${SCINTILLA_ROOT}/include
  PRIVATE ${SCINTILLA_ROOT}/src ${SCINTILLA_ROOT}/gtk)
target_link_libraries(scintilla_gtk PUBLIC PkgConfig::GTK3)
# Its own code is not ours to fix: no warnings from it.
target_compile_options(scintilla_gtk PRIVATE -w -O2)
set_target_properties(scintilla_gtk PROPERTIES POSITION_INDEPENDENT_CODE ON)
