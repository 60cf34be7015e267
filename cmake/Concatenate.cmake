# cmake -DOUTPUT=<file> -DINPUTS=<a|b|...> -P Concatenate.cmake
# Joins text files into one, each followed by a blank line.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
file(WRITE "${OUTPUT}.tmp" "")
foreach(input ${INPUTS})
  file(READ "${input}" content)
  file(APPEND "${OUTPUT}.tmp" "${content}\n")
endforeach()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
