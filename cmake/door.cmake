# The door's second half. Include folders keep a program from finding the screen layer's private
# headers, but not from naming a file by a relative path past its own folder ("../screen/pc/
# settings.h") or a host library's header that the system's own folders hold (<SDL2/SDL.h>,
# <unistd.h>). So every file of a program is read before it is compiled: each include is a
# quoted name without "..", not absolute, or the standard library's (<cstring>: no "/" and no
# "."); a file that includes anything else stops the build with one line that names it.

set(DORVALEN_DOOR_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
    # cmake -DFILE=... -DSTAMP=... -P door.cmake: checks FILE, then touches STAMP.
    file(STRINGS ${FILE} lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include(.*)$")
            continue()
        endif()
        string(STRIP "${CMAKE_MATCH_1}" named)
        set(allowed FALSE)
        if(named MATCHES "^\"([^\"]+)\"" AND NOT CMAKE_MATCH_1 MATCHES "(^|/)\\.\\.(/|$)|^/")
            set(allowed TRUE)
        elseif(named MATCHES "^<[A-Za-z0-9_]+>")
            set(allowed TRUE)
        endif()
        if(NOT allowed)
            # One line, as a compiler's: CMake would wrap an error's text.
            message(NOTICE "${FILE}:${number}: ${named} is outside the door (a program includes "
                           "the door, the dialogs' header, its own headers and the standard "
                           "library, nothing else)")
            message(FATAL_ERROR "stopped at the door")
        endif()
    endforeach()
    get_filename_component(folder ${STAMP} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(TOUCH ${STAMP})
    return()
endif()

# dorvalen_door(TARGET): each source of TARGET, a program or a program's library, is checked as
# above before TARGET is built.
function(dorvalen_door target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    set(stamps)
    foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE file)
        cmake_path(GET file FILENAME name)
        set(stamp ${CMAKE_CURRENT_BINARY_DIR}/door_checked/${target}/${name})
        add_custom_command(
            OUTPUT ${stamp}
            COMMAND ${CMAKE_COMMAND} -DFILE=${file} -DSTAMP=${stamp} -P ${DORVALEN_DOOR_SCRIPT}
            DEPENDS ${file} ${DORVALEN_DOOR_SCRIPT}
            COMMENT "Checking the includes of ${name}"
            VERBATIM)
        list(APPEND stamps ${stamp})
    endforeach()
    add_custom_target(${target}_door DEPENDS ${stamps})
    add_dependencies(${target} ${target}_door)
endfunction()
