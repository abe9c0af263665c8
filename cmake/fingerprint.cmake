# Writes the record of what a build was made from, for tools/make-disc
# --no-build to compare with the inputs it is given: one line per input,
# its SHA-256 and its name, as sha256sum prints them.
#   cmake -DOUT=FILE -DINPUTS="NAME=PATH;..." -P fingerprint.cmake
set(record "")
foreach(input IN LISTS INPUTS)
    string(FIND "${input}" "=" cut)
    string(SUBSTRING "${input}" 0 ${cut} name)
    math(EXPR cut "${cut} + 1")
    string(SUBSTRING "${input}" ${cut} -1 path)
    file(SHA256 "${path}" hash)
    string(APPEND record "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUT}" "${record}")
