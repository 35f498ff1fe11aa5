# The licences of everything the packages ship: the project's own, and the notices of the fonts'
# sources, which must travel with the font data (and so with the driver and the fonts made from
# it). Each entry: the notice, its short name in Debian's copyright file, and the files of the
# source tree it covers. The texts are only ever read from the notices themselves.
set(DORVALEN_NOTICES
    "LICENSE|Expat|*"
    "tools/fonts/CONSOLE-FONTS-LICENSE|console-setup-fonts|tools/fonts/vga*.hex"
    "tools/fonts/HERSHEY-LICENSE|Hershey-fonts|tools/fonts/*.jhf")

# dorvalen_notices(OUTPUT FORMAT [HOMEPAGE]): a build step that writes every notice into OUTPUT,
# as Debian's machine-readable copyright file (FORMAT copyright) or as a web page (FORMAT html).
function(dorvalen_notices output format)
    set(homepage "${ARGV2}")
    set(notice_files)
    foreach(entry ${DORVALEN_NOTICES})
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 notice)
        list(APPEND notice_files ${PROJECT_SOURCE_DIR}/${notice})
    endforeach()
    set(script ${PROJECT_SOURCE_DIR}/packaging/write_notices.cmake)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${output}
                -DFORMAT=${format} -DHOMEPAGE=${homepage} -P ${script}
        DEPENDS ${notice_files} ${script} ${PROJECT_SOURCE_DIR}/packaging/notices.cmake
        COMMENT "Writing the licence notices into ${output}"
        VERBATIM)
endfunction()
