; Paddles: table tennis for two players at one keyboard. Each player keeps a paddle
; in front of the ball; a ball that passes it is a point for the other side, and the
; first to 9 wins. The title is drawn in 128 x 64, the game is played in 64 x 32.
;
; Keys, by their place on a US keyboard: left player E up, D down; right player
; Y up, H down; V starts and plays again, C quits to the title.

KEY_LEFT_UP = 0x4     ; E
KEY_LEFT_DOWN = 0x7   ; D
KEY_RIGHT_UP = 0xD    ; Y (or Z)
KEY_RIGHT_DOWN = 0xE  ; H
KEY_START = 0x0       ; V
KEY_TITLE = 0xA       ; C

PADDLE_ROWS = 6
LEFT_X = 1
RIGHT_X = 61
WINNING_SCORE = 9

; v1 left paddle's y, v2 right paddle's y, v3 ball's x, v4 ball's y, v5 its step
; across (2 or -2), v6 its step down (1 or -1), v7 left score, v8 right score;
; v9 to vB for the moment; vC, vD, vE for print.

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
    ld v7, 0
    ld v8, 0
    ld v1, 13
    ld v2, 13
    ld i, paddle
    ld v0, LEFT_X
    drw v0, v1, PADDLE_ROWS
    ld v0, RIGHT_X
    drw v0, v2, PADDLE_ROWS
    call scores
    call serve

; One tick: the paddles, then the ball.
play:
    ld v0, KEY_TITLE
    skp v0
    jp play.left
    jp title
play.left:
    ld i, paddle
    ld v0, LEFT_X
    ld v9, KEY_LEFT_UP
    sknp v9
    call left.up
    ld v9, KEY_LEFT_DOWN
    sknp v9
    call left.down
    ld v0, RIGHT_X
    ld v9, KEY_RIGHT_UP
    sknp v9
    call right.up
    ld v9, KEY_RIGHT_DOWN
    sknp v9
    call right.down

    ld i, ball
    drw v3, v4, 1
    add v3, v5
    add v4, v6
    ; the top and the bottom turn it back
    se v4, 0
    jp play.bottom
    ld v6, 1
play.bottom:
    se v4, 31
    jp play.sides
    ld v6, -1
play.sides:
    se v3, LEFT_X + 1
    jp play.right
    ld v9, v1
    call hits
    se vF, 0
    ld v5, 2
play.right:
    se v3, RIGHT_X - 1
    jp play.out
    ld v9, v2
    call hits
    se vF, 0
    ld v5, -2
play.out:
    se v3, 0
    jp play.outRight
    call scores
    add v8, 1
    jp point
play.outRight:
    se v3, 62
    jp play.draw
    call scores
    add v7, 1
    jp point
play.draw:
    drw v3, v4, 1
    ld v0, 1
    ld dt, v0
    jp play

left.up:
    se v1, 0
    jp left.up.move
    ret
left.up.move:
    drw v0, v1, PADDLE_ROWS
    add v1, -1
    drw v0, v1, PADDLE_ROWS
    ret
left.down:
    se v1, 32 - PADDLE_ROWS
    jp left.down.move
    ret
left.down.move:
    drw v0, v1, PADDLE_ROWS
    add v1, 1
    drw v0, v1, PADDLE_ROWS
    ret
right.up:
    se v2, 0
    jp right.up.move
    ret
right.up.move:
    drw v0, v2, PADDLE_ROWS
    add v2, -1
    drw v0, v2, PADDLE_ROWS
    ret
right.down:
    se v2, 32 - PADDLE_ROWS
    jp right.down.move
    ret
right.down.move:
    drw v0, v2, PADDLE_ROWS
    add v2, 1
    drw v0, v2, PADDLE_ROWS
    ret

; vF = 1 when the ball's y lies on the paddle whose y is v9.
hits:
    ld vA, v4
    sub vA, v9
    se vF, 1
    ret
    ld vB, PADDLE_ROWS - 1
    sub vB, vA
    ret

; A point: the score shows it, the ball waits a moment and is served again, unless
; the point won the game.
point:
    call scores
    ld v0, 30
    ld dt, v0
    se v7, WINNING_SCORE
    jp point.right
    ld vE, s.leftWins - strings
    jp won
point.right:
    se v8, WINNING_SCORE
    jp point.serve
    ld vE, s.rightWins - strings
    jp won
point.serve:
    call serve
    jp play

; The two scores, drawn over themselves to take them away.
scores:
    ld i, scoreDigits
    ld b, v7
    ld i, scoreDigits + 2
    ld v0, [i]
    ld f, v0
    ld v9, 24
    ld vA, 1
    drw v9, vA, 5
    ld i, scoreDigits
    ld b, v8
    ld i, scoreDigits + 2
    ld v0, [i]
    ld f, v0
    ld v9, 37
    drw v9, vA, 5
    ret

; The ball from the middle, to a side and a height of chance.
serve:
    ld v3, 32
    rnd v4, 15
    add v4, 8
    ld v5, 2
    rnd v0, 1
    se v0, 0
    ld v5, -2
    ld v6, 1
    rnd v0, 1
    se v0, 0
    ld v6, -1
    ld i, ball
    drw v3, v4, 1
    ret

; The end of a game: who won, and the keys for what comes next.
won:
    ld vC, 14
    ld vD, 12
    call print
    ld vC, 2
    ld vD, 22
    ld vE, s.again - strings
    call print
won.wait:
    ld v0, KEY_START
    sknp v0
    jp game
    ld v0, KEY_TITLE
    sknp v0
    jp title
    jp won.wait

paddle:
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
ball:
    pixels "#......."
scoreDigits:
    db 0, 0, 0

lines:
titleLines:
    db 50, 6, s.title - strings
    db 8, 20, s.left - strings
    db 8, 28, s.right - strings
    db 8, 40, s.first - strings
    db 8, 52, s.start - strings
    db END

include "letters.asm"

strings:
s.title:     text "PADDLES"
             db END
s.left:      text "LEFT:  E UP   D DOWN"
             db END
s.right:     text "RIGHT: Y UP   H DOWN"
             db END
s.first:     text "FIRST TO 9 WINS"
             db END
s.start:     text "V START    C TITLE"
             db END
s.leftWins:  text "LEFT WINS"
             db END
s.rightWins: text "RIGHT WINS"
             db END
s.again:     text "V AGAIN C TITLE"
             db END
