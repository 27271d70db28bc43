# The editing component: Scintilla for GTK 3, compiled from the source that scripts/setup.sh
# unpacks (Debian's scite source package) into third_party/scintilla.
set(SCINTILLA_ROOT ${CMAKE_SOURCE_DIR}/third_party/scintilla)
if(NOT EXISTS ${SCINTILLA_ROOT}/src/Editor.cxx)
  message(FATAL_ERROR "The editing component is missing: run scripts/setup.sh build first")
endif()
file(GLOB SCINTILLA_SOURCES ${SCINTILLA_ROOT}/src/*.cxx ${SCINTILLA_ROOT}/gtk/*.cxx)
add_library(scintilla_gtk STATIC ${SCINTILLA_SOURCES} ${SCINTILLA_ROOT}/gtk/scintilla-marshal.c)
target_compile_definitions(scintilla_gtk PUBLIC GTK PRIVATE NDEBUG)
target_include_directories(scintilla_gtk SYSTEM PUBLIC ${SCINTILLA_ROOT}/include
  PRIVATE ${SCINTILLA_ROOT}/src ${SCINTILLA_ROOT}/gtk)
target_link_libraries(scintilla_gtk PUBLIC PkgConfig::GTK3)
# Its own code is not ours to fix: no warnings from it.
target_compile_options(scintilla_gtk PRIVATE -w -O2)
set_target_properties(scintilla_gtk PROPERTIES POSITION_INDEPENDENT_CODE ON)
