// DATA.DAT: 120-byte records, no header, raw bytes, one record a read or a write.
#include "game.h"

const char* const kRecordFile = "c:\\WINDOWS/DORVALEN/DATA.DAT";
DosFile* fs = nullptr;

// The stream holds the file for itself from the open to the close, so the torn-tail cut, the
// append and the cut-back of a failed append are one change: no other game's record can fall
// between the measure and the cut.
bool store_record(const wk* w) {
    fs = dos_fopen(kRecordFile, "ab");
    if (fs == nullptr) return false;
    long length = dos_filelength(fs);
    // A torn tail (a crash, a foreign writer) would shift every later record off its
    // boundary; cutting it keeps the whole records before it and lists the new one.
    long whole = length < 0 ? -1 : length - length % SIZE;
    bool stored = whole >= 0 && (whole == length || dos_ftruncate(fs, whole) == 0) &&
                  dos_fwrite(w, SIZE, 1, fs) == 1 && dos_fflush(fs) == 0;
    // A half-written record is cut off again, leaving the stored records as they were.
    if (!stored && whole >= 0) dos_ftruncate(fs, whole);
    if (dos_fclose(fs) != 0) stored = false;
    fs = nullptr;
    return stored;
}

bool read_record(wk* w) { return dos_fread(w, SIZE, 1, fs) == 1; }
