# Run at every build, with SOURCE_DIR and OUTPUT set. It touches OUTPUT only when the commit is another.

# Git's own id for "no commit", for a source tree that is no checkout.
string(REPEAT 0 40 commit)
if(EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND git rev-parse --verify HEAD WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    set(commit ${head})
  endif()
endif()

file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT [[
#include "cli/commit_id.h"

const char* qm::commit_id() { return "@commit@"; }
]])
