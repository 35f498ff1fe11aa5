// DATA.DAT: 120-byte records, no header, raw bytes, one record a read or a write.
#include "game.h"

const char* const kRecordFile = "c:\\WINDOWS/DORVALEN/DATA.DAT";
DosFile* fs = nullptr;

namespace {

// Cuts the file back to `length` through a fresh handle: the failed one may still hold
// bytes that it could not write.
void cut_back(long length) {
    fs = dos_fopen(kRecordFile, "ab");
    if (fs == nullptr) return;
    if (dos_filelength(fs) > length) dos_ftruncate(fs, length);
    dos_fclose(fs);
    fs = nullptr;
}

}  // namespace

bool store_record(const wk* w) {
    fs = dos_fopen(kRecordFile, "ab");
    if (fs == nullptr) return false;
    long length = dos_filelength(fs);
    // A torn tail (a crash, a foreign writer) would shift every later record off its
    // boundary; cutting it keeps the whole records before it and lists the new one.
    long whole = length < 0 ? -1 : length - length % SIZE;
    bool stored = whole >= 0 && (whole == length || dos_ftruncate(fs, whole) == 0) &&
                  dos_fwrite(w, SIZE, 1, fs) == 1 && dos_fflush(fs) == 0;
    if (dos_fclose(fs) != 0) stored = false;
    fs = nullptr;
    if (!stored && whole >= 0) cut_back(whole);
    return stored;
}

bool read_record(wk* w) { return dos_fread(w, SIZE, 1, fs) == 1; }
