; Serpent: steer a snake to the apples; each one makes it longer. Hitting a wall or
; the snake's own body ends the game. Played in 128 x 64, where the machine runs at
; 75 steps a slice.
;
; Keys, by their place on a US keyboard: R up, F down, D left, G right; V starts
; and plays again, C quits to the title.

KEY_UP = 0x5      ; R
KEY_DOWN = 0x8    ; F
KEY_LEFT = 0x7    ; D
KEY_RIGHT = 0x9   ; G
KEY_START = 0x0   ; V
KEY_TITLE = 0xA   ; C

BODY = 0x800      ; the body's places, x and y, as a ring of 256 bytes
TOP = 10          ; the cells are 2 x 2: x from 2 to 124, y from 10 to 60
PAUSE = 12        ; the delay of each move
GROWTH = 4        ; the cells an apple adds

; v0, v1 for the moment; v2, v3 the step across and down (2, -2 or 0); v4, v5 the
; head; v6, v7 the apple; v8 the apples eaten; v9 the cells still to grow; vA, vB the
; head's and the tail's places in the ring; vC, vD, vE for print and the moment.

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
    high
    call walls
    ld v8, 0
    call score
    ld v2, 2
    ld v3, 0
    ld v4, 40
    ld v5, 36
    ld vA, 0
    ld vB, 0
    ld v9, GROWTH
    call head
    call apple

play:
    ld v0, KEY_TITLE
    sknp v0
    jp title
    ; a turn, but never straight back
    ld v0, KEY_UP
    sknp v0
    call turn.up
    ld v0, KEY_DOWN
    sknp v0
    call turn.down
    ld v0, KEY_LEFT
    sknp v0
    call turn.left
    ld v0, KEY_RIGHT
    sknp v0
    call turn.right

    add v4, v2
    add v5, v3
    ; the walls
    se v4, 0
    jp play.right
    jp over
play.right:
    se v4, 126
    jp play.top
    jp over
play.top:
    se v5, TOP - 2
    jp play.bottom
    jp over
play.bottom:
    se v5, 62
    jp play.apple
    jp over
play.apple:
    ; the head on the apple: the apple's cell is the head's now
    se v4, v6
    jp play.head
    se v5, v7
    jp play.head
    call score
    add v8, 1
    call score
    add v9, GROWTH
    call remember
    call apple
    jp play.tail
play.head:
    call head
    se vF, 0
    jp over
play.tail:
    se v9, 0
    jp play.grow
    ld i, BODY
    add i, vB
    ld v1, [i]
    ld i, cell
    drw v0, v1, 2
    add vB, 2
    jp play.pause
play.grow:
    add v9, -1
play.pause:
    ld v0, PAUSE
    ld dt, v0
    jp play

turn.up:
    se v3, 2
    jp turn.up.go
    ret
turn.up.go:
    ld v2, 0
    ld v3, -2
    ret
turn.down:
    se v3, -2
    jp turn.down.go
    ret
turn.down.go:
    ld v2, 0
    ld v3, 2
    ret
turn.left:
    se v2, 2
    jp turn.left.go
    ret
turn.left.go:
    ld v2, -2
    ld v3, 0
    ret
turn.right:
    se v2, -2
    jp turn.right.go
    ret
turn.right.go:
    ld v2, 2
    ld v3, 0
    ret

; Draws the head's cell (vF: it met something) and keeps its place in the ring.
head:
    ld i, cell
    drw v4, v5, 2
    ld vC, vF
    call remember
    ld vF, vC
    ret
remember:
    ld v0, v4
    ld v1, v5
    ld i, BODY
    add i, vA
    ld [i], v1
    add vA, 2
    ret

; A new apple on a free cell.
apple:
    rnd v6, 0x7E
    se v6, 0
    jp apple.y
    jp apple
apple.y:
    se v6, 126
    jp apple.y2
    jp apple
apple.y2:
    rnd v7, 0x3E
    ld v0, TOP - 1
    sub v0, v7
    se vF, 0
    jp apple.y2
    se v7, 62
    jp apple.draw
    jp apple.y2
apple.draw:
    ld i, cell
    drw v6, v7, 2
    se vF, 1
    ret
    drw v6, v7, 2
    jp apple

walls:
    ld vC, 0
    ld vD, TOP - 2
walls.across:
    ld i, wallAcross
    drw vC, vD, 1
    ld vE, 63
    drw vC, vE, 1
    add vC, 8
    se vC, 128
    jp walls.across
    ld vC, 127
    ld vD, TOP - 1
walls.down:
    ld i, wallDown
    ld vE, 0
    drw vE, vD, 9
    drw vC, vD, 9
    add vD, 9
    se vD, TOP - 1 + 54
    jp walls.down
    ret

; The apples eaten, drawn over themselves to take them away. The digits come in v0 to
; v2, so the step across waits in vE meanwhile.
score:
    ld vE, v2
    ld i, digits
    ld b, v8
    ld v2, [i]
    ld vC, 112
    ld vD, 1
    ld f, v0
    drw vC, vD, 5
    add vC, 5
    ld f, v1
    drw vC, vD, 5
    add vC, 5
    ld f, v2
    drw vC, vD, 5
    ld v2, vE
    ret

over:
    ld v0, 60
    ld dt, v0
    ld vC, 46
    ld vD, 26
    ld vE, s.over - strings
    call print
    ld vC, 34
    ld vD, 36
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

cell:
    pixels "##......"
    pixels "##......"
wallAcross:
    pixels "########"
wallDown:
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
digits:
    db 0, 0, 0, 0

lines:
titleLines:
    db 50, 4, s.title - strings
    db 4, 16, s.rule1 - strings
    db 4, 24, s.rule2 - strings
    db 4, 38, s.keys - strings
    db 4, 54, s.start - strings
    db END

include "letters.asm"

strings:
s.title:  text "SERPENT"
          db END
s.rule1:  text "EAT THE APPLES AND GROW LONGER."
          db END
s.rule2:  text "DO NOT HIT A WALL OR YOURSELF."
          db END
s.keys:   text "R UP  F DOWN  D LEFT  G RIGHT"
          db END
s.start:  text "V START   C TITLE"
          db END
s.over:   text "GAME OVER"
          db END
s.again:  text "V AGAIN C TITLE"
          db END
