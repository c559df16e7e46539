# Writes the README and guides that a package ships, each as in the checkout but for
# its links to files the package does not ship, which become plain text: a reader of
# the package follows no link to a file it lacks. Run as a script:
#
#   cmake -DSOURCE=<checkout> -DOUTPUT=<folder> -DSHIPPED=<files> -P PackagedGuides.cmake
#
# SHIPPED lists the package's documents as paths from the top of the checkout
# (README.md;docs/playing.md;docs/built-in-program.png...); each Markdown file among
# them is written to the same path under OUTPUT, each other file copied there.
cmake_minimum_required(VERSION 3.25)
foreach(shipped IN LISTS SHIPPED)
    get_filename_component(folder ${shipped} DIRECTORY)
    if(NOT shipped MATCHES "\\.md$")
        file(COPY ${SOURCE}/${shipped} DESTINATION ${OUTPUT}/${folder})
        continue()
    endif()
    file(READ ${SOURCE}/${shipped} text)
    set(written "")
    while(text MATCHES "^([^[]*)\\[([^]]*)\\]\\(([^)]*)\\)(.*)$")
        set(before "${CMAKE_MATCH_1}")
        set(label "${CMAKE_MATCH_2}")
        set(link "${CMAKE_MATCH_3}")
        set(text "${CMAKE_MATCH_4}")
        string(REGEX REPLACE "#.*$" "" target "${link}")
        set(kept TRUE)
        if(NOT target STREQUAL "" AND NOT target MATCHES "^[a-zA-Z][a-zA-Z0-9+.-]*:")
            if(folder STREQUAL "")
                set(named ${target})
            else()
                cmake_path(SET named NORMALIZE "${folder}/${target}")
            endif()
            if(NOT named IN_LIST SHIPPED)
                set(kept FALSE)
            endif()
        endif()
        if(kept)
            string(APPEND written "${before}[${label}](${link})")
        else()
            string(APPEND written "${before}${label}")
        endif()
    endwhile()
    string(APPEND written "${text}")
    file(WRITE ${OUTPUT}/${shipped} "${written}")
endforeach()
