# The Linux desktop asks which window system it runs on in one place,
# window_system.cpp, and each window system's own code lives in its folder:
# - only window_system.cpp asks: it alone names Qt's platform (platformName) or
#   reads the platform from the environment (QT_QPA_PLATFORM);
# - only window_system.cpp includes a variant's header (x11/, wayland/, other/),
#   besides the variant's own files;
# - a file outside x11/ names nothing of X11 (xcb, X11...), one outside wayland/
#   nothing of Wayland (wl_, wayland...), one outside other/ not the other
#   platforms' variant; the choice itself (window_system.h and .cpp) may name them,
#   and no file outside the variants reaches into Qt's native interfaces.
# Comments are not read: they may say what happens where. Run as
#   cmake -DQT_FRONTEND=<frontends/qt> -P window_system_places.cmake
if(NOT IS_DIRECTORY "${QT_FRONTEND}")
    message(FATAL_ERROR "no Linux desktop folder at '${QT_FRONTEND}'")
endif()
file(GLOB_RECURSE sources LIST_DIRECTORIES false "${QT_FRONTEND}/*.h" "${QT_FRONTEND}/*.cpp")
if(NOT sources)
    message(FATAL_ERROR "no source files under '${QT_FRONTEND}'")
endif()

set(variants x11 wayland other)
# What names each variant, in code.
set(x11_names "xcb|X11")
set(wayland_names "wl_|[Ww]ayland")
set(other_names "OtherWindowSystem")
set(question "platformName|QT_QPA_PLATFORM")
set(native_interfaces "nativeInterface|NativeInterface")

# Each rule a file breaks is told once, at its first line that breaks it.
function(note rule text)
    list(FIND noted "${rule}" index)
    if(index EQUAL -1)
        list(APPEND noted "${rule}")
        set(noted "${noted}" PARENT_SCOPE)
        set(violations "${violations}\n  qt/${name}:${number}: ${text}" PARENT_SCOPE)
    endif()
endfunction()

set(violations "")
foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${QT_FRONTEND}" "${source}")
    set(folder "")
    if(name MATCHES "^([a-z0-9_]+)/")
        set(folder "${CMAKE_MATCH_1}")
    endif()
    set(chooser OFF)
    if(name STREQUAL "window_system.cpp" OR name STREQUAL "window_system.h")
        set(chooser ON)
    endif()

    set(noted "")
    file(STRINGS "${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "${question}" AND NOT name STREQUAL "window_system.cpp")
            note(question "asks for the window system: ${CMAKE_MATCH_0}")
        endif()
        if(code MATCHES "#[ \t]*include[ \t]*\"frontends/qt/([a-z0-9_]+)/" AND NOT CMAKE_MATCH_1 STREQUAL folder AND
           NOT name STREQUAL "window_system.cpp")
            note("include ${CMAKE_MATCH_1}" "includes a header of ${CMAKE_MATCH_1}/")
        endif()
        if(chooser)
            continue()
        endif()
        foreach(variant IN LISTS variants)
            if(NOT variant STREQUAL folder AND code MATCHES "${${variant}_names}")
                note(${variant} "names ${variant}'s ${CMAKE_MATCH_0}")
            endif()
        endforeach()
        if(folder STREQUAL "" AND code MATCHES "${native_interfaces}")
            note(native "reaches into Qt's ${CMAKE_MATCH_0}")
        endif()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "the window system is asked for, or its code lives, outside its place:${violations}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of the Linux desktop: the window system is asked for in window_system.cpp alone, "
               "and each one's code lives in its folder")
