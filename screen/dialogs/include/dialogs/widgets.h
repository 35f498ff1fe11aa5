// Dialog furniture shared by game and setup.
#pragma once

// Dialog frame between `top` and `bottom` (x 130..495): hatched brown border, dark-grey panel,
// light-cyan title bar with `title` and "_ [] X". Leaves fill solid 11, colour 0, font 0 size 1.
void framebox(int top, int bottom, const char* title);
// YES/NO selector; returns 1 for YES, 0 for NO once Enter is pressed. Leaves font 0 size 2,
// fill solid white, colour 2.
int optionYN();

// The two paces of the progress strip.
struct GrafVariant {
    bool clears_screen;
    int shadow_colour;
    int face_colour;
    int step_ms;
};
extern const GrafVariant kGameGraf;
extern const GrafVariant kSetupGraf;
// Runs the progress strip of `variant`; changes only the fill style (leaves solid 8).
void graf_strip(const GrafVariant& variant);
