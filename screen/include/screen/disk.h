// The operating system's files, directories and environment, seen as drive C: of the PC.
// DOS paths: "c:\A/B" on the drive, or relative to the current directory; "/" and "\" both
// separate levels; names match without regard to case; nothing reaches outside the drive.
#pragma once

#include <cstddef>
#include <cstring>

// An open stream, owned by the screen layer. What the programs see of it is its buffer, for
// dos_fgetc, dos_fputc and dos_fread, which take bytes from it or put one into it without a call
// while there are bytes to take or room to put, as the C library's getc and putc macros did:
// setup copies its files byte by byte. A handle dos_fopen gave stays readable for the life of
// the process: once its stream is closed it holds no bytes and no room, so every call on it goes
// the long way and is refused there. Only the screen layer changes these fields.
struct DosFile {
    unsigned char* bytes = nullptr;      // the buffer
    unsigned char* get_at = nullptr;     // reading: the next byte to give
    unsigned char* get_limit = nullptr;  // reading: the end of the bytes held; else get_at
    unsigned char* put_at = nullptr;     // writing: the next byte to fill
    unsigned char* put_limit = nullptr;  // writing: the end of the room; at most put_at when none

  protected:
    DosFile() = default;
    ~DosFile() = default;
};

// The calls behind the buffer: refills, drains, the end, a nearly full disk, bad handles. Each
// only returns to its caller and never calls into the program (a leaf), so the compiler keeps a
// loop's own variables, such as setup's handles, in registers across them.
namespace dos_streams {
[[gnu::leaf]] int get_byte(DosFile* file);
[[gnu::leaf]] int put_byte(int byte, DosFile* file);
[[gnu::leaf]] std::size_t read_items(void* buffer, std::size_t size, std::size_t count,
                                     DosFile* file);
}  // namespace dos_streams

// Opens a file with "rb", "wb" (create or empty) or "ab" (create, append); null on failure.
// "rb" reads what the file held at the open; "ab" keeps every other writer of the file out
// until it is closed, waiting some seconds for one that is at work (then null); what "wb"
// writes takes the file's name only at a close that reports success, and replaces it whole.
DosFile* dos_fopen(const char* path, const char* mode);
// 1 when the last dos_fopen failed because another program kept the file locked for longer
// than an open waits (the file is there, and busy); 0 after any other outcome.
int dos_fbusy();
// Reads up to `count` items of `size` bytes; returns the number of whole items read. Items the
// buffer holds come without a call: the winner list reads its records one at a time.
inline std::size_t dos_fread(void* buffer, std::size_t size, std::size_t count, DosFile* file) {
    std::size_t wanted = 0;
    if (__builtin_expect(file != nullptr && buffer != nullptr &&
                             !__builtin_mul_overflow(size, count, &wanted) && wanted != 0 &&
                             wanted <= static_cast<std::size_t>(file->get_limit - file->get_at),
                         1)) {
        std::memcpy(buffer, file->get_at, wanted);
        file->get_at += wanted;
        return count;
    }
    return dos_streams::read_items(buffer, size, count, file);
}
// Writes `count` items of `size` bytes; returns the number of whole items written.
std::size_t dos_fwrite(const void* buffer, std::size_t size, std::size_t count, DosFile* file);
// Next byte (0..255), or -1 at the end or on error.
inline int dos_fgetc(DosFile* file) {
    if (__builtin_expect(file != nullptr && file->get_at < file->get_limit, 1)) {
        return *file->get_at++;
    }
    return dos_streams::get_byte(file);
}
// Writes one byte; returns it, or -1 on error.
inline int dos_fputc(int byte, DosFile* file) {
    if (__builtin_expect(file != nullptr && file->put_at < file->put_limit, 1)) {
        *file->put_at++ = static_cast<unsigned char>(byte);
        return byte & 0xFF;
    }
    return dos_streams::put_byte(byte, file);
}
// Non-zero once a read has met the end of the file.
int dos_feof(DosFile* file);
// Pushes what is buffered to the disk; 0 on success.
int dos_fflush(DosFile* file);
// Closes the stream; 0 on success, -1 when buffered data could not be written.
int dos_fclose(DosFile* file);
// Closes the stream; what a "wb" stream wrote is thrown away and the file stays as it was.
int dos_fdiscard(DosFile* file);
// Shortens the file to `length` bytes, after writing what is buffered as far as the disk takes
// it; 0 on success.
int dos_ftruncate(DosFile* file, long length);
// Length of the file in bytes, or -1.
long dos_filelength(DosFile* file);
// Creates one directory level; 0 on success, -1 when it fails or exists already.
int dos_mkdir(const char* path);
// Removes a file; 0 on success.
int dos_remove(const char* path);
// Removes an empty directory; 0 on success.
int dos_rmdir(const char* path);
// Makes `path` the current directory; 0 on success, -1 (nothing changed) when it is missing.
int dos_chdir(const char* path);
// 1 when `path` names an existing directory of the drive, else 0.
int dos_isdir(const char* path);
// The process environment as a null-terminated list of NAME=value texts, in host order.
char** dos_environ();
// The host's login name, for the desktop folders of the drive.
const char* dos_login_name();
// Host file name that `path` reaches (for messages only); empty when it reaches nothing.
const char* dos_host_path(const char* path);
