// Keyboard and text at the cursor, painted over the graphics screen in whole 8x16 cells.
#include "screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "screen/speaker.h"

namespace {

using pc::machine;

constexpr int kColumns = 80;
constexpr int kRows = 30;
constexpr int kTextColour = 7;

// Cursor positions count from 1, so column 80, row 30 starts at pixel (632, 464) and fills the
// last cell. Background 0 is painted too, which is why a space erases.
void paint_cell(int column, int row, unsigned char code) {
    pc::Machine& m = machine();
    const auto& glyph = m.driver().font16[code];
    m.fb().draw_glyph(8 * (column - 1), 16 * (row - 1), glyph.data(), 16, 1, kTextColour, 0);
}

void new_line() {
    pc::Machine& m = machine();
    m.cursor_column = 1;
    // The text screen does not scroll over the picture: the last row is reused.
    if (m.cursor_row < kRows) ++m.cursor_row;
}

// The wrap comes right after column 80 is painted, so the cursor always rests on a real cell; a
// '\n' after exactly 80 characters therefore moves down a second row.
void put_char(unsigned char c) {
    pc::Machine& m = machine();
    switch (c) {
        case '\n':
            new_line();
            return;
        case '\r':
            m.cursor_column = 1;
            return;
        case '\a':
            return;
        default:
            break;
    }
    paint_cell(m.cursor_column, m.cursor_row, c);
    if (++m.cursor_column > kColumns) new_line();
}

void error_beep() {
    sound(2589);
    delay(150);
    nosound();
}

}  // namespace

int getch() {
    pc::Machine& m = machine();
    // Only a real wait breaks the delay chain; a key already queued is taken without touching the
    // pace. Taking the front below relies on the wait ending with a key in the queue.
    if (m.keys().empty()) {
        m.backend().wait_for_key();
        m.delays.break_chain();
    }
    std::uint8_t code = m.keys().front();
    m.keys().pop_front();
    return code;
}

int kbhit() {
    pc::Machine& m = machine();
    // Polling first brings in keys that arrived since the last look; the key itself stays queued
    // for getch.
    m.backend().poll();
    return m.keys().empty() ? 0 : 1;
}

// Only what standard input buffers would go; keys typed at the console stay, and the PC's
// console is all there is.
void flush_input() {}

void gotoxy(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    machine().cursor_column = column;
    machine().cursor_row = row;
}

void clrscr() {
    machine().fb().clear(0);
    gotoxy(1, 1);
}

int con_printf(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a text of 256 characters or more needs this copy for
    // its second pass. A negative length prints nothing and is returned as it is.
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length >= static_cast<int>(sizeof small)) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.assign(small, static_cast<std::size_t>(length));
    }
    va_end(again);
    for (char c : text) put_char(static_cast<unsigned char>(c));
    return length;
}

int con_puts(const char* text) {
    for (const char* p = text; *p; ++p) put_char(static_cast<unsigned char>(*p));
    put_char('\n');
    return 1;
}

// The size counts the terminator: with size 10, nine characters are taken and the tenth only
// beeps. Size 0 takes none and leaves the buffer untouched.
char* con_gets(char* buffer, std::size_t size) {
    pc::Machine& m = machine();
    std::size_t length = 0;
    for (;;) {
        int code = getch();
        if (code == 0) {
            getch();  // the scan code of a key without a character: not part of a line
            continue;
        }
        if (code == 13) break;
        if (code == 8) {
            if (length == 0) continue;
            --length;
            // Input may have wrapped, so from column 1 of row 5 the erased cell is column 80 of
            // row 4.
            if (--m.cursor_column < 1) {
                m.cursor_column = kColumns;
                if (m.cursor_row > 1) --m.cursor_row;
            }
            paint_cell(m.cursor_column, m.cursor_row, ' ');
            continue;
        }
        if (size == 0 || length + 1 >= size) {
            error_beep();
            continue;
        }
        buffer[length++] = static_cast<char>(code);
        put_char(static_cast<unsigned char>(code));
    }
    if (size > 0) buffer[length] = '\0';
    new_line();
    return buffer;
}
