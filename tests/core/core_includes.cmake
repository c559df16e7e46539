# The core reaches the toolkit through toolkit/machine_services.h alone: a file of
# core/ may include the core's own headers, that one header and the standard
# library, nothing else (no other toolkit header, nothing of Qt or another library).
# The compiler would not stop it: the core's include path is the top of the
# checkout, where every toolkit header lies. Run as
#   cmake -DCORE=<the core's folder> -P core_includes.cmake
if(NOT IS_DIRECTORY "${CORE}")
    message(FATAL_ERROR "no core folder at '${CORE}'")
endif()
file(GLOB_RECURSE sources LIST_DIRECTORIES false "${CORE}/*.h" "${CORE}/*.cpp")
if(NOT sources)
    message(FATAL_ERROR "no source files under '${CORE}'")
endif()

set(violations "")
foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${CORE}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            # Quoted: the core's own headers and the machine's services.
            set(header "${CMAKE_MATCH_1}")
            if(header MATCHES "^core/([A-Za-z0-9_]+/)*[A-Za-z0-9_]+\\.h$" OR
               header STREQUAL "toolkit/machine_services.h")
                continue()
            endif()
        elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
            # Angle brackets: the standard library's headers, plain lower-case names
            # (<cstdint>, <string_view>); Qt's (<QString>, <QtCore/qglobal.h>) and
            # other libraries' (<xcb/xcb.h>) have capitals, a dot or a folder.
            set(header "${CMAKE_MATCH_1}")
            if(header MATCHES "^[a-z_]+$")
                continue()
            endif()
        endif()
        string(STRIP "${line}" line)
        string(APPEND violations "\n  core/${name}: ${line}")
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "the core includes more than its own headers, toolkit/machine_services.h "
                        "and the standard library:${violations}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of the core include only their own headers, "
               "toolkit/machine_services.h and the standard library")
