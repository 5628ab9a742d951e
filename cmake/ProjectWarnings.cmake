# One place for the warning set, so every target is held to the same rules.
function(pickchar_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wcast-qual
    -Wnull-dereference -Wimplicit-fallthrough)
  if(PICKCHAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
