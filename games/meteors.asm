; Meteors: rocks fall from the sky; steer the ship out of their way. Every rock that
; passes is a point, and the rocks come faster as the points grow. One rock on the
; ship ends the game. The title is drawn in 128 x 64, the game is played in 64 x 32.
;
; Keys, by their place on a US keyboard: D left, G right; V starts and plays again,
; C quits to the title.

KEY_LEFT = 0x7    ; D
KEY_RIGHT = 0x9   ; G
KEY_START = 0x0   ; V
KEY_TITLE = 0xA   ; C

SHIP_Y = 28
ROCKS = 3
FIRST_PAUSE = 1   ; the delay of each tick at the start, lowered as the points grow

; v0, v1 the rock in hand (x, y), v2 the ship's x, v3 the points, v4 the rock's
; offset in the table, v5 the delay of a tick, v6 to v9 for the moment, vA 1 once a
; rock hit the ship; vC, vD, vE for print.

title:
    high
    ld vB, titleLines - lines
    call printLines
title.wait:
    ld v0, KEY_START
    sknp v0
    jp game
    jp title.wait

game:
    low
    ; the rocks start above the sky, a third of it apart
    rnd v0, 63
    ld v1, -36
    rnd v2, 63
    ld v3, -12
    rnd v4, 63
    ld v5, -24
    ld i, rocks
    ld [i], v5
    ld v2, 29
    ld v3, 0
    ld v5, FIRST_PAUSE
    ld i, ship
    ld v6, SHIP_Y
    drw v2, v6, 3

play:
    ld v0, KEY_TITLE
    skp v0
    jp play.ship
    jp title
play.ship:
    ld vA, 0
    ld v4, 0
play.rocks:
    call ship.steer
    call rock
    add v4, 2
    se v4, ROCKS + ROCKS
    jp play.rocks
    se vA, 0
    jp over
    ld dt, v5
    jp play

; The ship steered between the rocks, two pixels at a time.
ship.steer:
    ; v7: where the keys take the ship, kept on the screen (0 to 59)
    ld v7, v2
    ld v0, KEY_LEFT
    sknp v0
    add v7, -2
    ld v0, KEY_RIGHT
    sknp v0
    add v7, 2
    ld v0, v7
    ld v6, 0x80
    and v0, v6
    se v0, 0
    ld v7, 0
    ld v0, 59
    sub v0, v7
    se vF, 1
    ld v7, 59
    ; taken away and drawn again one after the other, so that it hardly ever
    ; leaves the screen; a rock under it is a hit
    se v7, v2
    jp move
    ret

move:
    ld i, ship
    ld v6, SHIP_Y
    drw v2, v6, 3
    drw v7, v6, 3
    or vA, vF
    ld v2, v7
    ret

; Moves the rock at rocks + v4 down by three rows; one that left the bottom comes back
; at the top, somewhere else, and counts a point.
rock:
    ld i, rocks
    add i, v4
    ld v1, [i]
    call rock.draw
    add v1, 3
    ; rows 32 to 63: it left the bottom
    ld v6, 0xE0
    and v6, v1
    se v6, 0x20
    jp rock.shown
    ld v1, 0
    rnd v0, 63
    add v3, 1
    ; every 8 points a shorter pause, down to none
    ld v6, v3
    ld v7, 7
    and v6, v7
    se v6, 0
    jp rock.shown
    se v5, 0
    add v5, -1
rock.shown:
    call rock.draw
    ; a rock drawn over something as low as the ship hits it
    ld v7, SHIP_Y - 3
    sub v7, v1
    se vF, 0
    ld v6, 0
    se v6, 0
    ld vA, 1
    ld i, rocks
    add i, v4
    ld [i], v1
    ret

; Draws the rock at (v0, v1) while it is in the sky (rows 0 to 31); v6 = 1 where
; it met a lit pixel.
rock.draw:
    ld v6, 0xE0
    and v6, v1
    se v6, 0
    jp rock.hidden
    ld i, rockSprite
    drw v0, v1, 3
    ld v6, vF
    ret
rock.hidden:
    ld v6, 0
    ret

; The end: the points, and the keys for what comes next.
over:
    ld v0, 20
    ld dt, v0
    cls
    ld vC, 14
    ld vD, 4
    ld vE, s.points - strings
    call print
    ld i, digits
    ld b, v3
    ld v2, [i]
    ld vC, 24
    ld vD, 12
    ld f, v0
    drw vC, vD, 5
    add vC, 5
    ld f, v1
    drw vC, vD, 5
    add vC, 5
    ld f, v2
    drw vC, vD, 5
    ld vC, 2
    ld vD, 24
    ld vE, s.again - strings
    call print
over.wait:
    ld v0, KEY_START
    sknp v0
    jp game
    ld v0, KEY_TITLE
    sknp v0
    jp title
    jp over.wait

ship:
    pixels "..#....."
    pixels ".###...."
    pixels "##.##..."
rockSprite:
    pixels ".#......"
    pixels "###....."
    pixels ".#......"
rocks:
    db 0, 0, 0, 0, 0, 0
digits:
    db 0, 0, 0

lines:
titleLines:
    db 50, 6, s.title - strings
    db 8, 20, s.dodge - strings
    db 8, 30, s.keys - strings
    db 8, 52, s.start - strings
    db END

include "letters.asm"

strings:
s.title:  text "METEORS"
          db END
s.dodge:  text "DODGE THE ROCKS THAT FALL"
          db END
s.keys:   text "D LEFT     G RIGHT"
          db END
s.start:  text "V START    C TITLE"
          db END
s.points: text "POINTS"
          db END
s.again:  text "V AGAIN C TITLE"
          db END
