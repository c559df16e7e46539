# What Windows users download: an installer made by NSIS (a Start-menu entry, and an
# uninstaller that Windows' list of programs knows) and a zip to unpack anywhere. Both
# hold the program, the README with the guides and pictures its links name, and the
# licence. cpack in the build folder, or the package target, makes both.
install(TARGETS lumvexor RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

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
