# Fails when the README's example differs from the compiled example file.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not contain the code of ${EXAMPLE} verbatim")
endif()
