#include <cstring>

#include "screen/disk.h"
#include "setup.h"

namespace {

const char st[13] = "C:\\Docume~1/";
const char rd[28] = "/Startm~1/Programs/dorvalen";

// A user folder name that stays one level below Docume~1: no separator, no drive colon, no
// control character, and not a name that means this or the parent folder.
bool safe_name(const char* xx) {
    if (std::strcmp(xx, ".") == 0 || std::strcmp(xx, "..") == 0) return false;
    for (const char* p = xx; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c == ':' || c < 32 || c == 127) return false;
    }
    return true;
}

// hom = st + name + rd, when it fits with "/UNINSTAL.EXE" behind it into 100 characters.
bool build(char* hom, const char* name) {
    if (std::strlen(st) + std::strlen(name) + std::strlen(rd) + 13 >= 100) return false;
    std::strcpy(hom, st);
    std::strcat(hom, name);
    std::strcat(hom, rd);
    return true;
}

}  // namespace

bool parent_exists(const char* path) {
    char up[128] = {};
    std::strncpy(up, path, sizeof up - 1);
    char* cut = nullptr;
    for (char* p = up; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') cut = p;
    }
    if (cut == nullptr) return true;
    // The root keeps its separator.
    cut[cut == up ? 1 : 0] = '\0';
    return dos_isdir(up) != 0;
}

void login_start_menu_folder(char* hom) {
    if (!build(hom, dos_login_name())) build(hom, "");
}

void start_menu_folder(char* hom) {
    char** env = dos_environ();
    const char* path;
    char xx[30];
    int n = 0;

    while (env && n < 9 && env[n]) ++n;
    if (n == 9) {
        path = env[8];
        std::size_t length = std::strlen(path);
        // The first 33 characters are skipped whatever they are; exactly 33 gives an empty
        // name. Past 62 the rest would not fit xx, so such an entry names no folder.
        if (length >= 33 && length <= 62) {
            std::strcpy(xx, path + 33);
            // .../Startm~1/Programs must be there to receive the folder.
            if (safe_name(xx) && build(hom, xx) && parent_exists(hom)) return;
        }
    }
    login_start_menu_folder(hom);
}
