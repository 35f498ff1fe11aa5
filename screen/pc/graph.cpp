// The graphics services over the machine's framebuffer and drawing state.
#include "screen/graph.h"

#include <cstdio>

#include "pc/machine.h"
#include "pc/support_file.h"

namespace {

using pc::machine;

int colour_index(int colour) { return colour & 15; }

std::string join_dos(const char* dir, const char* name) {
    std::string path = dir ? dir : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '\\';
    return path + name;
}

void draw_bitmap_text(int x, int y, const char* text, int size, int colour) {
    pc::Machine& m = machine();
    // The glyphs lie back to back, glyph c at c * 8.
    static_assert(sizeof(m.driver().font8) == 256 * 8);
    m.fb().draw_text(x, y, m.driver().font8[0].data(), 8, text, size, colour, -1);
}

}  // namespace

void initgraph(int* driver, int* mode, const char* path) {
    std::string driver_path = join_dos(path, "EGAVGA.BGI");
    std::vector<std::uint8_t> bytes;
    std::string host;
    pc::DriverData data;
    std::string error;
    // The current directory is where setup finds its own driver, in the package's SUPPORT
    // folder; only a driver named by its installed place is one that setup puts there.
    const std::string remedy =
        path && *path ? "setup installs it" : "it comes in the SUPPORT folder of the package";
    if (!pc::read_support_file(driver_path, bytes, host, error)) {
        throw pc::ProgramEnd{
            1, "graphics driver " + driver_path + " (" + host + ") is missing; " + remedy};
    }
    if (!error.empty() || !pc::parse_driver(bytes, data, error)) {
        // A damaged installed driver still marks an installation, which setup refuses.
        throw pc::ProgramEnd{1, "graphics driver " + driver_path + " (" + host +
                                    ") is damaged: " + error + "; " +
                                    (path && *path ? "run END.EXE, then setup" : remedy)};
    }

    machine().open_graphics(std::move(data), join_dos(path, "TRIP.CHR"));
    if (driver) *driver = 9;  // VGA, found by detection
    if (mode) *mode = 2;      // 640x480, 16 colours
}

int driver_loads(const char* path) {
    std::vector<std::uint8_t> bytes;
    std::string host;
    std::string error;
    pc::DriverData data;
    return pc::read_support_file(join_dos(path, "EGAVGA.BGI"), bytes, host, error) &&
                   error.empty() && pc::parse_driver(bytes, data, error)
               ? 1
               : 0;
}

void closegraph() { machine().close_graphics(); }

void cleardevice() { machine().fb().clear(0); }

int getmaxx() { return pc::kScreenWidth - 1; }
int getmaxy() { return pc::kScreenHeight - 1; }

void setcolor(int colour) { machine().draw().colour = colour_index(colour); }

void setfillstyle(int pattern, int colour) {
    pc::DrawState& d = machine().draw();
    d.fill_pattern = (pattern >= 0 && pattern < 12) ? pattern : 1;
    d.fill_colour = colour_index(colour);
}

void settextstyle(int font, int direction, int size) {
    if (font != 0) machine().stroke_font();
    pc::DrawState& d = machine().draw();
    d.font = font;
    d.direction = direction;
    d.text_size = size < 1 ? 1 : (size > 10 ? 10 : size);
}

void bar(int left, int top, int right, int bottom) {
    pc::Machine& m = machine();
    const pc::DrawState& d = m.draw();
    m.fb().fill_rect(left, top, right, bottom, m.driver().patterns[d.fill_pattern], d.fill_colour);
}

void line(int x1, int y1, int x2, int y2) {
    machine().fb().draw_line(x1, y1, x2, y2, machine().draw().colour);
}

void circle(int x, int y, int radius) {
    machine().fb().draw_circle(x, y, radius, machine().draw().colour);
}

void outtextxy(int x, int y, const char* text) {
    pc::Machine& m = machine();
    const pc::DrawState& d = m.draw();
    if (!text) return;
    if (d.font == 0) {
        draw_bitmap_text(x, y, text, d.text_size, d.colour);
    } else if (const pc::StrokeFont* font = m.stroke_font()) {
        font->draw(m.fb(), x, y, text, d.text_size, d.colour);
    } else {
        // Without its stroke font the bitmap font stands in one size smaller: stroke sizes
        // run smaller than bitmap ones, and texts laid out for them must keep their room.
        draw_bitmap_text(x, y, text, d.text_size > 1 ? d.text_size - 1 : 1, d.colour);
    }
}
