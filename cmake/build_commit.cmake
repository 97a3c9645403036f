# Run at every build, with SOURCE_DIR, OUTPUT and COMMIT set. It touches OUTPUT only when the commit is another.
# COMMIT names the commit of a release built outside a checkout; otherwise git says which commit is checked out.

string(STRIP "${COMMIT}" commit)
if(commit STREQUAL "" AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND git rev-parse --verify HEAD WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    set(commit ${head})
  endif()
endif()

file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT [[
#include "base/version.h"

std::string_view qm::build_commit() { return "@commit@"; }
]])
