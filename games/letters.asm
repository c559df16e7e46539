; Letters for title screens and messages: 3 x 5 glyphs, a column of space to
; their right, each at its place in the alphabet times 5 bytes. A string is written
; with "text" and ends with END; print draws it.
;
; print: draws the string at strings + vE from (vC, vD), 4 pixels a letter; vC
; ends past its last letter. Uses v0 and vF and moves I.
;
; printLines: prints the lines of the table at lines + vB, each its x, its y and its
; string's offset from strings, up to END. Uses v0 to v2, vB to vF.

alphabet " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:-!./?,=", 5
END = 255

print:
    ld i, strings
    add i, vE
    ld v0, [i]
    se v0, END
    jp print.letter
    ret
print.letter:
    ld i, letters
    add i, v0
    drw vC, vD, 5
    add vC, 4
    add vE, 1
    jp print

printLines:
    ld i, lines
    add i, vB
    ld v2, [i]
    se v0, END
    jp printLines.one
    ret
printLines.one:
    ld vC, v0
    ld vD, v1
    ld vE, v2
    call print
    add vB, 3
    jp printLines

letters:
    ; space
    pixels "........"
    pixels "........"
    pixels "........"
    pixels "........"
    pixels "........"
    ; 0
    pixels "###....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "###....."
    ; 1
    pixels ".#......"
    pixels "##......"
    pixels ".#......"
    pixels ".#......"
    pixels "###....."
    ; 2
    pixels "###....."
    pixels "..#....."
    pixels "###....."
    pixels "#......."
    pixels "###....."
    ; 3
    pixels "###....."
    pixels "..#....."
    pixels ".##....."
    pixels "..#....."
    pixels "###....."
    ; 4
    pixels "#.#....."
    pixels "#.#....."
    pixels "###....."
    pixels "..#....."
    pixels "..#....."
    ; 5
    pixels "###....."
    pixels "#......."
    pixels "###....."
    pixels "..#....."
    pixels "###....."
    ; 6
    pixels "###....."
    pixels "#......."
    pixels "###....."
    pixels "#.#....."
    pixels "###....."
    ; 7
    pixels "###....."
    pixels "..#....."
    pixels ".#......"
    pixels ".#......"
    pixels ".#......"
    ; 8
    pixels "###....."
    pixels "#.#....."
    pixels "###....."
    pixels "#.#....."
    pixels "###....."
    ; 9
    pixels "###....."
    pixels "#.#....."
    pixels "###....."
    pixels "..#....."
    pixels "###....."
    ; A
    pixels ".#......"
    pixels "#.#....."
    pixels "###....."
    pixels "#.#....."
    pixels "#.#....."
    ; B
    pixels "##......"
    pixels "#.#....."
    pixels "##......"
    pixels "#.#....."
    pixels "##......"
    ; C
    pixels ".##....."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels ".##....."
    ; D
    pixels "##......"
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "##......"
    ; E
    pixels "###....."
    pixels "#......."
    pixels "##......"
    pixels "#......."
    pixels "###....."
    ; F
    pixels "###....."
    pixels "#......."
    pixels "##......"
    pixels "#......."
    pixels "#......."
    ; G
    pixels ".##....."
    pixels "#......."
    pixels "#.#....."
    pixels "#.#....."
    pixels ".##....."
    ; H
    pixels "#.#....."
    pixels "#.#....."
    pixels "###....."
    pixels "#.#....."
    pixels "#.#....."
    ; I
    pixels "###....."
    pixels ".#......"
    pixels ".#......"
    pixels ".#......"
    pixels "###....."
    ; J
    pixels "..#....."
    pixels "..#....."
    pixels "..#....."
    pixels "#.#....."
    pixels ".#......"
    ; K
    pixels "#.#....."
    pixels "#.#....."
    pixels "##......"
    pixels "#.#....."
    pixels "#.#....."
    ; L
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "#......."
    pixels "###....."
    ; M
    pixels "#.#....."
    pixels "###....."
    pixels "###....."
    pixels "#.#....."
    pixels "#.#....."
    ; N
    pixels "##......"
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    ; O
    pixels ".#......"
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels ".#......"
    ; P
    pixels "##......"
    pixels "#.#....."
    pixels "##......"
    pixels "#......."
    pixels "#......."
    ; Q
    pixels ".#......"
    pixels "#.#....."
    pixels "#.#....."
    pixels "##......"
    pixels ".##....."
    ; R
    pixels "##......"
    pixels "#.#....."
    pixels "##......"
    pixels "#.#....."
    pixels "#.#....."
    ; S
    pixels ".##....."
    pixels "#......."
    pixels ".#......"
    pixels "..#....."
    pixels "##......"
    ; T
    pixels "###....."
    pixels ".#......"
    pixels ".#......"
    pixels ".#......"
    pixels ".#......"
    ; U
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "###....."
    ; V
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels "#.#....."
    pixels ".#......"
    ; W
    pixels "#.#....."
    pixels "#.#....."
    pixels "###....."
    pixels "###....."
    pixels "#.#....."
    ; X
    pixels "#.#....."
    pixels "#.#....."
    pixels ".#......"
    pixels "#.#....."
    pixels "#.#....."
    ; Y
    pixels "#.#....."
    pixels "#.#....."
    pixels ".#......"
    pixels ".#......"
    pixels ".#......"
    ; Z
    pixels "###....."
    pixels "..#....."
    pixels ".#......"
    pixels "#......."
    pixels "###....."
    ; :
    pixels "........"
    pixels ".#......"
    pixels "........"
    pixels ".#......"
    pixels "........"
    ; -
    pixels "........"
    pixels "........"
    pixels "###....."
    pixels "........"
    pixels "........"
    ; !
    pixels ".#......"
    pixels ".#......"
    pixels ".#......"
    pixels "........"
    pixels ".#......"
    ; .
    pixels "........"
    pixels "........"
    pixels "........"
    pixels "........"
    pixels ".#......"
    ; /
    pixels "..#....."
    pixels "..#....."
    pixels ".#......"
    pixels "#......."
    pixels "#......."
    ; ?
    pixels "##......"
    pixels "..#....."
    pixels ".#......"
    pixels "........"
    pixels ".#......"
    ; ,
    pixels "........"
    pixels "........"
    pixels "........"
    pixels ".#......"
    pixels "#......."
    ; =
    pixels "........"
    pixels "###....."
    pixels "........"
    pixels "###....."
    pixels "........"
