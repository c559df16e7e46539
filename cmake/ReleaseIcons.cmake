# The icons a cross build packs: assets/make_icon draws them in the release build, a Qt
# program for the build machine that a cross build can neither build nor run, so the
# web and windows presets name that build's icons/hicolor folder here.
set(LUMVEXOR_ICON_THEME "" CACHE PATH "The icons drawn by the release build: its icons/hicolor folder")

# Sets svgVariable to the scalable icon and pngsVariable to the PNG icons of the sizes
# given, in that order; stops the configuration when one is missing.
function(lumvexor_release_icons svgVariable pngsVariable)
    set(svg ${LUMVEXOR_ICON_THEME}/scalable/apps/${LUMVEXOR_APP_ID}.svg)
    set(pngs)
    foreach(size IN LISTS ARGN)
        list(APPEND pngs ${LUMVEXOR_ICON_THEME}/${size}x${size}/apps/${LUMVEXOR_APP_ID}.png)
    endforeach()
    foreach(icon IN LISTS svg pngs)
        if(NOT EXISTS ${icon})
            message(FATAL_ERROR "The icon ${icon} is missing. The icons are drawn by the release build: "
                                "cmake --preset release && cmake --build --preset release --target lumvexor_icons, "
                                "then configure this preset again (or set LUMVEXOR_ICON_THEME to an icons/hicolor folder).")
        endif()
    endforeach()
    set(${svgVariable} ${svg} PARENT_SCOPE)
    set(${pngsVariable} ${pngs} PARENT_SCOPE)
endfunction()
