# Strict warnings for our own targets only; Qt's headers come in as system headers.
function(velmora_strict target)
    if(MSVC)
        # standard conformance, UTF-8 sources, and the language level Qt 6 checks for
        target_compile_options(${target} PRIVATE /W3 /permissive- /utf-8 /Zc:__cplusplus)
    else()
        # -Wpedantic and -Wvla: standard C++ only, so that Apple clang and MSVC take the same sources
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor
                                                 -Woverloaded-virtual -Wvla -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_TO_ASCII QT_NO_FOREACH)
endfunction()
