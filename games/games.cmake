# The games that come with Lumvexor, each assembled from games/<name>.asm into
# <name>.ch8: the release build assembles them (games/CMakeLists.txt), every package
# carries them in its games folder, and the page lists them by the titles here.
set(LUMVEXOR_GAMES paddles meteors lights echo serpent)
set(LUMVEXOR_GAME_TITLE_paddles "Paddles")
set(LUMVEXOR_GAME_TITLE_meteors "Meteors")
set(LUMVEXOR_GAME_TITLE_lights "Lights")
set(LUMVEXOR_GAME_TITLE_echo "Echo")
set(LUMVEXOR_GAME_TITLE_serpent "Serpent")

# The assembled games that a cross build packs: it can neither build nor run the
# assembler, so the web and windows presets name the release build's games folder.
set(LUMVEXOR_GAMES_FOLDER "" CACHE PATH "The games assembled by the release build: its games folder")

# Sets romsVariable to the assembled games of the release build, in the order of
# LUMVEXOR_GAMES; stops the configuration when one is missing.
function(lumvexor_release_games romsVariable)
    set(roms)
    foreach(game IN LISTS LUMVEXOR_GAMES)
        set(rom ${LUMVEXOR_GAMES_FOLDER}/${game}.ch8)
        if(NOT EXISTS ${rom})
            message(FATAL_ERROR "The game ${rom} is missing. The games are assembled by the release build: "
                                "cmake --preset release && cmake --build --preset release --target lumvexor_games, "
                                "then configure this preset again (or set LUMVEXOR_GAMES_FOLDER to a games folder).")
        endif()
        list(APPEND roms ${rom})
    endforeach()
    set(${romsVariable} ${roms} PARENT_SCOPE)
endfunction()
