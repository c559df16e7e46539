# What Windows users download: an installer made by NSIS (a Start-menu entry, and an
# uninstaller that Windows' list of programs knows) and a zip to unpack anywhere. Both
# hold the program with the games in games\ beside it, the README and the players'
# guide with the pictures they show, and the licence. cpack in the build folder, or
# the package target, makes both. The Start-menu entry starts the program in its own
# folder (NSIS makes it in the folder it installs to), so File > Open ROM image...
# opens on the games, as it does beside a program unpacked from the zip.
install(TARGETS lumvexor RUNTIME DESTINATION .)
lumvexor_release_games(gameRoms)
install(FILES ${gameRoms} DESTINATION games)

# The players read the README and playing.md; the guides for developers, builders and
# lumvexor-headless (which has no Windows build) stay out, and so do the links to
# them, which become plain text (cmake/PackagedGuides.cmake).
file(GLOB pictures RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png)
set(shipped README.md docs/playing.md ${pictures})
set(guides ${CMAKE_CURRENT_BINARY_DIR}/guides)
list(TRANSFORM shipped PREPEND ${guides}/ OUTPUT_VARIABLE guideFiles)
list(TRANSFORM shipped PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE guideSources)
add_custom_command(OUTPUT ${guideFiles}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${guides}
                   COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUTPUT=${guides} "-DSHIPPED=${shipped}"
                           -P ${PROJECT_SOURCE_DIR}/cmake/PackagedGuides.cmake
                   DEPENDS ${guideSources} ${PROJECT_SOURCE_DIR}/cmake/PackagedGuides.cmake
                   COMMENT "Writing the README and the players' guide of the Windows packages" VERBATIM)
add_custom_target(lumvexor_windows_guides ALL DEPENDS ${guideFiles})
install(FILES ${guides}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${guides}/docs/ DESTINATION docs)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Lumvexor)
set(CPACK_PACKAGE_VENDOR "The Lumvexor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Emulator for CHIP-8 and SUPER-CHIP programs")
set(CPACK_PACKAGE_FILE_NAME lumvexor-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Lumvexor)
set(CPACK_PACKAGE_EXECUTABLES lumvexor Lumvexor) # the Start-menu entry
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# A 64-bit installer, into the 64-bit Program Files, with the program's icon.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Lumvexor)
set(CPACK_NSIS_DISPLAY_NAME Lumvexor)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_ICON ${LUMVEXOR_ICO})
set(CPACK_NSIS_MUI_UNIICON ${LUMVEXOR_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME lumvexor.exe)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_URL_INFO_ABOUT ${PROJECT_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT "lumvexor@quorvane.net")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
