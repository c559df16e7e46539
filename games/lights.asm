; Lights: a puzzle on five rows of five lights. A press turns the light under the
; frame over, with the four lights beside it; put every light out to solve a
; level. Five levels, each solved in as few presses as it was made with. The title
; is drawn in 128 x 64, the puzzle in 64 x 32.
;
; Keys, by their place on a US keyboard: R up, F down, D left, G right move the
; frame; V presses (and starts); B begins the level again; C quits to the title.

KEY_UP = 0x5      ; R
KEY_DOWN = 0x8    ; F
KEY_LEFT = 0x7    ; D
KEY_RIGHT = 0x9   ; G
KEY_PRESS = 0x0   ; V
KEY_AGAIN = 0xB   ; B
KEY_TITLE = 0xA   ; C

LEVELS = 5
GRID_X = 2        ; the top left of the frame of row 0, column 0; cells are 6 apart
GRID_Y = 1

; v0, v1 for the moment and the presses a level is made of; v3 the level (from 0),
; v4 the presses made; v5, v6 the row and column of a light to turn; v7 to v9 for
; the moment; vA, vB the frame's row and column; vC, vD, vE for print.

title:
    high
    ld vB, titleLines - lines
    call printLines
title.wait:
    ld v0, KEY_START
    sknp v0
    jp first
    jp title.wait
KEY_START = KEY_PRESS

first:
    ld v0, KEY_START
    call released
    ld v3, 0

; A level: every light out, then the presses it is made of.
level:
    low
    ld v4, 0
    ld i, cells
    ld v0, 0
    ld v1, 0
    ld v2, 0
level.clear:
    ld i, cells
    add i, v2
    ld [i], v0
    add v2, 1
    se v2, 25
    jp level.clear
    ld vA, 2
    ld vB, 2
    call frame
    ld vC, 38
    ld vD, 2
    ld vE, s.level - strings
    call print
    call levelNumber
    ld vC, 38
    ld vD, 17
    ld vE, s.moves - strings
    call print
    call pressCount
    ; the level's presses, row and column each, up to END
    ld i, levelStarts
    add i, v3
    ld v0, [i]
    ld v2, v0
level.press:
    ld i, levels
    add i, v2
    ld v1, [i]
    se v0, END
    jp level.pressOne
    jp play
level.pressOne:
    ld v5, v0
    ld v6, v1
    call press
    add v2, 2
    jp level.press

play:
    ld v0, KEY_TITLE
    sknp v0
    jp title
    ld v0, KEY_AGAIN
    sknp v0
    jp again
    ld v0, KEY_UP
    sknp v0
    jp up
    ld v0, KEY_DOWN
    sknp v0
    jp down
    ld v0, KEY_LEFT
    sknp v0
    jp left
    ld v0, KEY_RIGHT
    sknp v0
    jp right
    ld v0, KEY_PRESS
    sknp v0
    jp pressed
    jp play

again:
    call released
    jp level
up:
    se vA, 0
    jp up.move
    jp moved
up.move:
    call frame
    add vA, -1
    call frame
    jp moved
down:
    se vA, 4
    jp down.move
    jp moved
down.move:
    call frame
    add vA, 1
    call frame
    jp moved
left:
    se vB, 0
    jp left.move
    jp moved
left.move:
    call frame
    add vB, -1
    call frame
    jp moved
right:
    se vB, 4
    jp right.move
    jp moved
right.move:
    call frame
    add vB, 1
    call frame
moved:
    call released
    jp play

pressed:
    call released
    call pressCount
    add v4, 1
    call pressCount
    ld v5, vA
    ld v6, vB
    call press
    ; solved when no light is on
    ld v2, 0
    ld v7, 0
pressed.count:
    ld i, cells
    add i, v2
    ld v0, [i]
    add v7, v0
    add v2, 1
    se v2, 25
    jp pressed.count
    se v7, 0
    jp play

solved:
    ld v0, 30
    ld dt, v0
    cls
    ld vC, 18
    ld vD, 4
    ld vE, s.solved - strings
    call print
    ; after the last level, no next one
    ld vE, s.next - strings
    se v3, LEVELS - 1
    jp solved.next
    ld vE, s.allDone - strings
solved.next:
    ld vC, 8
    ld vD, 14
    call print
    ld vC, 8
    ld vD, 22
    ld vE, s.title2 - strings
    call print
    ld v0, 40
    ld dt, v0
solved.wait:
    ld v0, KEY_TITLE
    sknp v0
    jp title
    ld v0, KEY_PRESS
    skp v0
    jp solved.wait
    call released
    add v3, 1
    se v3, LEVELS
    jp level
    jp title

; Waits until the key v0 is let go, so that one press is one move.
released:
    skp v0
    ret
    jp released

; The frame around the light at row vA, column vB, drawn over itself to take it away.
frame:
    ld v7, vB
    call times6
    add v7, GRID_X
    ld v8, v7
    ld v7, vA
    call times6
    add v7, GRID_Y
    ld i, frameSprite
    drw v8, v7, 6
    ret

; v7 = v7 times 6.
times6:
    ld v9, v7
    add v7, v7
    add v7, v9
    add v7, v7
    ret

; Turns the light at row v5, column v6 and its four neighbours over.
press:
    call turn
    add v5, -1
    call turn
    add v5, 2
    call turn
    add v5, -1
    add v6, -1
    call turn
    add v6, 2
    call turn
    add v6, -1
    ret

; Turns the light at row v5, column v6 over, where there is one.
turn:
    ld v7, 4
    sub v7, v5
    se vF, 1
    ret
    ld v7, 4
    sub v7, v6
    se vF, 1
    ret
    ; the cell's byte: row times 5 plus column
    ld v7, v5
    add v7, v7
    add v7, v7
    add v7, v5
    add v7, v6
    ld i, cells
    add i, v7
    ld v0, [i]
    ld v7, 1
    xor v0, v7
    ld [i], v0
    ld v7, v6
    call times6
    add v7, GRID_X + 1
    ld v8, v7
    ld v7, v5
    call times6
    add v7, GRID_Y + 1
    ld i, light
    drw v8, v7, 4
    ret

levelNumber:
    ld v0, v3
    add v0, 1
    ld f, v0
    ld v7, 46
    ld v8, 9
    drw v7, v8, 5
    ret

; The presses made, drawn over themselves to take them away.
pressCount:
    ld i, digits
    ld b, v4
    ld v2, [i]
    ld v7, 42
    ld v8, 24
    ld f, v1
    drw v7, v8, 5
    add v7, 5
    ld f, v2
    drw v7, v8, 5
    ret

frameSprite:
    pixels "######.."
    pixels "#....#.."
    pixels "#....#.."
    pixels "#....#.."
    pixels "#....#.."
    pixels "######.."
light:
    pixels "####...."
    pixels "####...."
    pixels "####...."
    pixels "####...."
digits:
    db 0, 0, 0, 0
cells:
    db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

; Each level: the presses that make it, as row and column, up to END.
levelStarts:
    db level1 - levels, level2 - levels, level3 - levels, level4 - levels, level5 - levels
levels:
level1: db 2, 2, END
level2: db 0, 0, 4, 4, END
level3: db 1, 1, 1, 3, 3, 1, 3, 3, END
level4: db 0, 2, 2, 0, 2, 4, 4, 2, 2, 2, END
level5: db 0, 0, 0, 4, 1, 2, 3, 1, 3, 3, 4, 0, 4, 4, END

lines:
titleLines:
    db 52, 4, s.title - strings
    db 4, 14, s.rule1 - strings
    db 4, 21, s.rule2 - strings
    db 4, 32, s.move - strings
    db 4, 40, s.press - strings
    db 4, 54, s.start - strings
    db END

include "letters.asm"

strings:
s.title:  text "LIGHTS"
          db END
s.rule1:  text "PUT EVERY LIGHT OUT. A PRESS"
          db END
s.rule2:  text "TURNS IT AND ITS FOUR NEIGHBOURS"
          db END
s.move:   text "R UP  F DOWN  D LEFT  G RIGHT"
          db END
s.press:  text "V PRESS   B LEVEL AGAIN"
          db END
s.start:  text "V START   C TITLE"
          db END
s.level:  text "LEVEL"
          db END
s.moves:  text "MOVES"
          db END
s.solved: text "SOLVED!"
          db END
s.next:   text "V NEXT LEVEL"
          db END
s.allDone: text "ALL FIVE DONE"
          db END
s.title2: text "C TITLE"
          db END
