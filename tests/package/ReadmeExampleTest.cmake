# Fails when the README does not show one of the example files verbatim.
# Inputs: README, EXAMPLES (a list of files).
file(READ ${README} readme)
foreach(example IN LISTS EXAMPLES)
  file(READ ${example} text)
  string(FIND "${readme}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not contain the text of ${example} verbatim")
  endif()
endforeach()
