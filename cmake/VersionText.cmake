# Writes the source file that defines the program's version text from the
# repository the program is built from: the date of the commit checked out
# and its short hash, "YYYYMMDD (hash)". Run at every build; the file is
# rewritten only when the text changes, so an unchanged HEAD rebuilds nothing.
# A build outside a repository (or without git) gets a fixed text instead.
# Inputs: SOURCE_DIR (the repository), OUTPUT (the .cpp to write).
set(version "unknown (not built from a repository)")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 "--format=%cd (%h)" --date=format:%Y%m%d
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND described MATCHES "^[0-9]+ \\([0-9a-f]+\\)$")
    set(version "${described}")
  endif()
endif()
set(content "// Generated at build time from the repository; do not edit.
#include \"app/VersionReport.h\"

const char VersionText[] = \"${version}\";
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT "${previous}" STREQUAL "${content}")
  file(WRITE "${OUTPUT}" "${content}")
endif()
