# Writes the licence notices of notices.cmake into one file (see dorvalen_notices there):
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DFORMAT=copyright|html [-DHOMEPAGE=...] \
#         -P write_notices.cmake
# FORMAT copyright is Debian's machine-readable format: a stanza for each notice, with the files
# it covers, the copyright holders as the notice names them, and the whole text as its licence.
include(${CMAKE_CURRENT_LIST_DIR}/notices.cmake)

if(FORMAT STREQUAL "copyright")
    set(out "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    string(APPEND out "Upstream-Name: DORVALEN GAME\n")
    if(HOMEPAGE)
        string(APPEND out "Source: ${HOMEPAGE}\n")
    endif()
elseif(FORMAT STREQUAL "html")
    string(CONCAT out "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>DORVALEN GAME: licences</title>\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "</head>\n<body>\n<h1>DORVALEN GAME: licences</h1>\n"
            "<p>The game is under the first licence below. The fonts of its driver keep their "
            "own, whose notices travel with them.</p>\n")
else()
    message(FATAL_ERROR "FORMAT must be copyright or html, not '${FORMAT}'")
endif()

foreach(entry ${DORVALEN_NOTICES})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 notice)
    list(GET fields 1 name)
    list(GET fields 2 files)
    file(READ ${SOURCE_DIR}/${notice} text)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    # The holders as the notice states them: "Copyright (c) 2026 the ...", "Copyright © 2000,
    # 2001 by ...  All Rights Reserved.", "(Copyright: 1967 Dr. A. V. Hershey, James Hurt)".
    if(NOT text MATCHES "Copyright:? +(\\([cC]\\) +|© *)?([^)\n]+)")
        message(FATAL_ERROR "${notice} names no copyright holder")
    endif()
    set(holders "${CMAKE_MATCH_2}")
    string(REPLACE " by " " " holders "${holders}")
    string(REGEX REPLACE "  .*" "" holders "${holders}")
    string(REGEX REPLACE "[. ]+$" "" holders "${holders}")

    if(FORMAT STREQUAL "copyright")
        # A licence text is a continuation: every line indented by one space, an empty one " .".
        string(REPLACE "\n" "\n " body "${text}")
        string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" body "${body}")
        string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" body "${body}")
        string(APPEND out "\nFiles: ${files}\nCopyright: ${holders}\nLicense: ${name}\n ${body}\n")
    else()
        string(REPLACE "&" "&amp;" body "${text}")
        string(REPLACE "<" "&lt;" body "${body}")
        string(REPLACE ">" "&gt;" body "${body}")
        get_filename_component(title ${notice} NAME)
        string(APPEND out "<section>\n<h2>${title}</h2>\n<p>Copyright ${holders}</p>\n"
                          "<pre>\n${body}\n</pre>\n</section>\n")
    endif()
endforeach()
if(FORMAT STREQUAL "html")
    string(APPEND out "</body>\n</html>\n")
endif()
file(WRITE ${OUTPUT} "${out}")
