# velline_c_functions(HEADER VAR): sets VAR to the names of the functions
# that the C interface header declares (VELLINEUTILS_API ... vu_name(...)),
# in the header's order.
function(velline_c_functions header out)
  file(READ ${header} _text)
  # The name may begin a line of its own when the declaration is wrapped.
  string(REGEX MATCHALL "VELLINEUTILS_API[^;(]*[ *\n](vu_[a-z0-9_]+)\\(" _declarations "${_text}")
  set(_names "")
  foreach(_declaration IN LISTS _declarations)
    string(REGEX REPLACE ".*[ *\n](vu_[a-z0-9_]+)\\($" "\\1" _name "${_declaration}")
    list(APPEND _names ${_name})
  endforeach()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()
