; Echo: four pads light up, each with a note of its own, one more every round; play
; them back in the same order. The notes tell the pads apart, so the tune can be
; played by ear. One wrong pad ends the game. The title is drawn in 128 x 64, the
; game is played in 64 x 32.
;
; Keys, by their place on a US keyboard: R the top pad, G the right, F the bottom,
; D the left; V starts and plays again, C quits to the title.
;
; A note is the sound timer set to the pad's value and the machine held by the delay
; timer: the tone sounds once at that pitch while nothing runs, and the sound timer
; is set to 0 at once afterwards, so the pitch does not fall.

KEY_START = 0x0   ; V
KEY_TITLE = 0xA   ; C
LONGEST = 32      ; rounds
NOTE_PAUSE = 14   ; how long a note holds the machine
GAP_PAUSE = 6     ; and the silence after it

; v0, v1 for the moment; v5 a pad (0 top, 1 right, 2 bottom, 3 left); v6 the place in
; the tune; v7 the tune's length; v8, v9 for the moment; vC, vD, vE for print.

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
    ld v5, 0
game.pads:
    call place
    ld i, padFrame
    drw v0, v1, 8
    add v5, 1
    se v5, 4
    jp game.pads
    ld v7, 0
    call roundNumber

; A round: one more pad at the end of the tune, the tune played, then listened to.
round:
    ld v0, 20
    ld dt, v0
    call roundNumber
    rnd v0, 3
    ld i, tune
    add i, v7
    ld [i], v0
    add v7, 1
    call roundNumber
    ld v6, 0
round.play:
    ld i, tune
    add i, v6
    ld v0, [i]
    ld v5, v0
    call note
    add v6, 1
    se v6, v7
    jp round.play
    ld v6, 0

listen:
    ld v0, KEY_TITLE
    sknp v0
    jp title
    ld v5, 0
listen.pad:
    ld i, padKeys
    add i, v5
    ld v0, [i]
    sknp v0
    jp heard
    add v5, 1
    se v5, 4
    jp listen.pad
    jp listen

heard:
    call note
    ld i, padKeys
    add i, v5
    ld v0, [i]
    call released
    ld i, tune
    add i, v6
    ld v0, [i]
    se v0, v5
    jp wrong
    add v6, 1
    se v6, v7
    jp listen
    se v7, LONGEST
    jp round
    jp over

; A wrong pad: a falling tone while the game says how far it went.
wrong:
    ld v0, 120
    ld st, v0
    add v7, -1
over:
    cls
    ld vC, 20
    ld vD, 4
    ld vE, s.rounds - strings
    call print
    ld vC, 27
    ld vD, 12
    call number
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

; Pad v5 lit, its note, then dark again.
note:
    call lit
    ld i, padNotes
    add i, v5
    ld v0, [i]
    ld v1, NOTE_PAUSE
    ld v8, 0
    ld st, v0
    ld dt, v1
    ld st, v8
    call lit
    ld v0, GAP_PAUSE
    ld dt, v0
    ret

; Lights pad v5, or puts it out.
lit:
    call place
    add v0, 1
    add v1, 1
    ld i, padLight
    drw v0, v1, 6
    ret

; v0, v1: the top left of pad v5.
place:
    ld i, padPlaces
    add i, v5
    add i, v5
    ld v1, [i]
    ret

; The length of the tune in the middle, drawn over itself to take it away.
roundNumber:
    ld vC, 27
    ld vD, 13
number:
    ld i, digits
    ld b, v7
    ld v2, [i]
    ld f, v1
    drw vC, vD, 5
    add vC, 5
    ld f, v2
    drw vC, vD, 5
    ret

; Waits until the key v0 is let go.
released:
    skp v0
    ret
    jp released

padPlaces:
    db 28, 0, 40, 12, 28, 24, 16, 12
padKeys:
    db 0x5, 0x9, 0x8, 0x7    ; R, G, F, D
; Each pad's sound timer: the tone at 100 (value - 2) + 45000 samples a second,
; about 918, 771, 687 and 612 Hz: a chord's notes, highest at the top.
padNotes:
    db 227, 119, 57, 2
padFrame:
    pixels "########"
    pixels "#......#"
    pixels "#......#"
    pixels "#......#"
    pixels "#......#"
    pixels "#......#"
    pixels "#......#"
    pixels "########"
padLight:
    pixels "######.."
    pixels "######.."
    pixels "######.."
    pixels "######.."
    pixels "######.."
    pixels "######.."
digits:
    db 0, 0, 0, 0
tune:
    db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

lines:
titleLines:
    db 56, 4, s.title - strings
    db 4, 14, s.rule1 - strings
    db 4, 21, s.rule2 - strings
    db 4, 32, s.pads1 - strings
    db 4, 40, s.pads2 - strings
    db 4, 54, s.start - strings
    db END

include "letters.asm"

strings:
s.title:  text "ECHO"
          db END
s.rule1:  text "PLAY THE PADS BACK IN THE ORDER"
          db END
s.rule2:  text "THEY LIGHT AND SOUND. LISTEN!"
          db END
s.pads1:  text "R TOP PAD     G RIGHT PAD"
          db END
s.pads2:  text "F BOTTOM PAD  D LEFT PAD"
          db END
s.start:  text "V START   C TITLE"
          db END
s.rounds: text "ROUNDS"
          db END
s.again:  text "V AGAIN C TITLE"
          db END
