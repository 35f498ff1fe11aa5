// File streams, directories and the environment of the PC, through the flat disk services.
#include "screen/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rig/disk_faults.h"
#include "rig/testing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pc::testing::HeadlessPc;

// A PC on a new drive: no graphics, no install.
HeadlessPc::Options new_drive() {
    HeadlessPc::Options options;
    options.installed = false;
    return options;
}

std::string host_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_host_bytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Opens `path` with `mode`, writes `bytes` and closes; the close status.
int write_file(const char* path, const char* mode, const std::string& bytes) {
    DosFile* f = dos_fopen(path, mode);
    if (f == nullptr) return -2;
    dos_fwrite(bytes.data(), 1, bytes.size(), f);
    return dos_fclose(f);
}

TEST(DiskStreams, ModesCreateEmptyAppendOrRead) {
    HeadlessPc pc("", new_drive());
    const fs::path file = pc.host("Program Files/notes.txt");
    const char* dos = "c:\\PROGRA~1\\notes.txt";

    EXPECT_EQ(dos_fopen(dos, "rb"), nullptr);    // missing
    EXPECT_EQ(write_file(dos, "ab", "one"), 0);  // "ab" creates
    EXPECT_EQ(write_file(dos, "ab", "two"), 0);  // and appends
    EXPECT_EQ(host_bytes(file), "onetwo");
    EXPECT_EQ(write_file(dos, "wb", "x"), 0);  // "wb" empties
    EXPECT_EQ(host_bytes(file), "x");
    EXPECT_EQ(write_file(dos, "wb", ""), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    // Every write of "ab" goes to the end, also after the file was shortened.
    put_host_bytes(file, "hello");
    DosFile* f = dos_fopen(dos, "ab");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fputc('!', f), '!');
    EXPECT_EQ(dos_fflush(f), 0);
    EXPECT_EQ(dos_ftruncate(f, 2), 0);
    EXPECT_EQ(dos_fputc('?', f), '?');
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(host_bytes(file), "he?");

    // Only the three binary modes open anything; the others create nothing.
    for (const char* mode : {"r", "w", "a", "rb+", "wb+", "wt", "rt", "", "ba"}) {
        EXPECT_EQ(dos_fopen("c:\\other.txt", mode), nullptr) << mode;
    }
    EXPECT_FALSE(fs::exists(pc.host("other.txt")));

    // Folders are no files, and paths that reach nothing open nothing.
    EXPECT_EQ(dos_fopen("c:\\PROGRA~1", "rb"), nullptr);
    EXPECT_EQ(dos_fopen("c:\\PROGRA~1", "wb"), nullptr);
    EXPECT_EQ(dos_fopen("c:\\missing\\x", "wb"), nullptr);
    EXPECT_EQ(dos_fopen("d:\\x", "wb"), nullptr);
    EXPECT_EQ(dos_fopen(nullptr, "rb"), nullptr);
}

TEST(DiskStreams, CaseAndSeparatorsReachOneFile) {
    HeadlessPc pc("", new_drive());
    ASSERT_EQ(dos_mkdir("c:\\WINDOWS"), 0);
    ASSERT_EQ(dos_mkdir("c:\\WINDOWS/Dorvalen"), 0);
    EXPECT_EQ(write_file("c:\\WINDOWS/Dorvalen/data.dat", "wb", ""), 0);
    EXPECT_EQ(write_file("c:\\WINDOWS/DORVALEN/DATA.DAT", "ab", "rec"), 0);
    EXPECT_EQ(host_bytes(pc.host("WINDOWS/Dorvalen/data.dat")), "rec");
    EXPECT_FALSE(fs::exists(pc.host("WINDOWS/Dorvalen/DATA.DAT")));
}

TEST(DiskStreams, RecordsAreRawBytesReadWhole) {
    HeadlessPc pc("", new_drive());
    const char* dos = "c:\\DATA.DAT";
    std::array<unsigned char, 120> a{}, b{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<unsigned char>(i * 7);
    const unsigned char marks[] = {13, 10, 26, 0xFF, 0, 13, 13, 10};
    std::memcpy(a.data() + 5, marks, sizeof marks);
    b.fill(0xFF);
    b[60] = 26;
    for (const auto* record : {&a, &b}) {
        DosFile* f = dos_fopen(dos, "ab");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(dos_fwrite(record->data(), record->size(), 1, f), 1u);
        EXPECT_EQ(dos_fclose(f), 0);
    }
    ASSERT_EQ(fs::file_size(pc.host("DATA.DAT")), 240u);

    DosFile* f = dos_fopen(dos, "rb");
    ASSERT_NE(f, nullptr);
    std::array<unsigned char, 120> got{};
    ASSERT_EQ(dos_fread(got.data(), got.size(), 1, f), 1u);
    EXPECT_EQ(got, a);
    // Byte by byte, 0xFF is a byte like any other, not the end.
    for (unsigned char expected : b) ASSERT_EQ(dos_fgetc(f), expected);
    EXPECT_EQ(dos_feof(f), 0);
    EXPECT_EQ(dos_fgetc(f), -1);
    EXPECT_NE(dos_feof(f), 0);
    EXPECT_EQ(dos_fclose(f), 0);
}

TEST(DiskStreams, AShortLastRecordIsNoRecord) {
    HeadlessPc pc("", new_drive());
    struct Case {
        std::size_t bytes;
        std::size_t records;
    };
    for (Case c : {Case{0, 0}, Case{119, 0}, Case{120, 1}, Case{250, 2}}) {
        put_host_bytes(pc.host("DATA.DAT"), std::string(c.bytes, 'r'));
        DosFile* f = dos_fopen("c:\\data.dat", "rb");
        ASSERT_NE(f, nullptr);
        std::array<char, 120> record{};
        std::size_t count = 0;
        while (dos_fread(record.data(), record.size(), 1, f) == 1) ++count;
        EXPECT_EQ(count, c.records) << c.bytes;
        EXPECT_NE(dos_feof(f), 0) << c.bytes;
        dos_fclose(f);

        // One read of many records counts the whole ones only.
        f = dos_fopen("c:\\data.dat", "rb");
        std::vector<char> all(120 * 4);
        EXPECT_EQ(dos_fread(all.data(), 120, 4, f), c.records) << c.bytes;
        EXPECT_EQ(dos_filelength(f), static_cast<long>(c.bytes));
        dos_fclose(f);
    }
}

TEST(DiskStreams, EndOfFileIsSetOnlyOnceAReadMetIt) {
    HeadlessPc pc("", new_drive());
    put_host_bytes(pc.host("two"), "ab");
    put_host_bytes(pc.host("none"), "");

    DosFile* f = dos_fopen("c:\\TWO", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_feof(f), 0);
    EXPECT_EQ(dos_fgetc(f), 'a');
    EXPECT_EQ(dos_fgetc(f), 'b');
    EXPECT_EQ(dos_feof(f), 0);  // every byte read, but no read has met the end yet
    EXPECT_EQ(dos_fgetc(f), -1);
    EXPECT_NE(dos_feof(f), 0);
    dos_fclose(f);

    f = dos_fopen("c:\\NONE", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_feof(f), 0);
    EXPECT_EQ(dos_fgetc(f), -1);
    EXPECT_NE(dos_feof(f), 0);
    dos_fclose(f);
}

// Handles that name no open stream of the running machine, each left as its stream ended, with
// bytes still held or room still free: every call refuses them, and none reaches the buffer
// the stream had (which the sanitizer build would report).
struct GoneHandle {
    const char* what;
    bool new_machine;  // a new machine runs by the time the handle is used
    DosFile* (*make)(HeadlessPc& pc);
};

const GoneHandle kGoneHandles[] = {
    {"null", false, [](HeadlessPc&) -> DosFile* { return nullptr; }},
    {"closed writer, nothing written", false,
     [](HeadlessPc&) {
         DosFile* f = dos_fopen("c:\\x", "wb");
         EXPECT_EQ(dos_fclose(f), 0);
         return f;
     }},
    {"closed writer, a byte put", false,
     [](HeadlessPc&) {
         DosFile* f = dos_fopen("c:\\x", "wb");
         EXPECT_EQ(dos_fputc('a', f), 'a');
         EXPECT_EQ(dos_fclose(f), 0);
         return f;
     }},
    {"discarded writer", false,
     [](HeadlessPc&) {
         DosFile* f = dos_fopen("c:\\x", "wb");
         EXPECT_EQ(dos_fputc('a', f), 'a');
         EXPECT_EQ(dos_fdiscard(f), 0);
         return f;
     }},
    {"closed reader, bytes held", false,
     [](HeadlessPc& pc) {
         put_host_bytes(pc.host("abc"), "abc");
         DosFile* f = dos_fopen("c:\\abc", "rb");
         EXPECT_EQ(dos_fgetc(f), 'a');
         EXPECT_EQ(dos_fclose(f), 0);
         return f;
     }},
    {"reader of a machine that ended", true,
     [](HeadlessPc& pc) {
         put_host_bytes(pc.host("abc"), "abc");
         DosFile* f = dos_fopen("c:\\abc", "rb");
         EXPECT_EQ(dos_fgetc(f), 'a');
         return f;
     }},
    {"writer of a machine that ended", true,
     [](HeadlessPc&) {
         DosFile* f = dos_fopen("c:\\x", "ab");
         EXPECT_EQ(dos_fputc('a', f), 'a');
         return f;
     }},
};

TEST(DiskStreams, ClosedOrMissingStreamsAreRefused) {
    for (const GoneHandle& row : kGoneHandles) {
        SCOPED_TRACE(row.what);
        auto pc = std::make_unique<HeadlessPc>("", new_drive());
        DosFile* gone = row.make(*pc);
        if (row.new_machine) {
            pc.reset();
            pc = std::make_unique<HeadlessPc>("", new_drive());
        }
        char byte = 0;
        EXPECT_EQ(dos_fgetc(gone), -1);
        EXPECT_EQ(dos_fputc('a', gone), -1);
        EXPECT_EQ(dos_fread(&byte, 1, 1, gone), 0u);
        EXPECT_EQ(dos_fwrite(&byte, 1, 1, gone), 0u);
        EXPECT_EQ(dos_fflush(gone), -1);
        EXPECT_EQ(dos_ftruncate(gone, 0), -1);
        EXPECT_EQ(dos_filelength(gone), -1);
        // A copy loop "until the end" over a failed open must end.
        EXPECT_NE(dos_feof(gone), 0);
        EXPECT_EQ(dos_fclose(gone), -1);
        EXPECT_EQ(dos_fdiscard(gone), -1);
    }
}

// Nor is a closed handle taken for a stream opened after it.
TEST(DiskStreams, AClosedHandleNamesNoStreamOpenedSince) {
    HeadlessPc pc("", new_drive());
    put_host_bytes(pc.host("abc"), "abc");
    std::vector<DosFile*> closed;
    for (int n = 0; n < 8; ++n) {
        closed.push_back(dos_fopen("c:\\abc", n % 2 ? "rb" : "ab"));
        ASSERT_NE(closed.back(), nullptr);
        ASSERT_EQ(dos_fclose(closed.back()), 0);
    }
    DosFile* reader = dos_fopen("c:\\abc", "rb");
    DosFile* writer = dos_fopen("c:\\abc", "ab");
    for (DosFile* gone : closed) {
        EXPECT_NE(gone, reader);
        EXPECT_NE(gone, writer);
        EXPECT_EQ(dos_fgetc(gone), -1);
        EXPECT_EQ(dos_fputc('x', gone), -1);
    }
    EXPECT_EQ(dos_fgetc(reader), 'a');
    EXPECT_EQ(dos_fclose(reader), 0);
    EXPECT_EQ(dos_fclose(writer), 0);
    EXPECT_EQ(host_bytes(pc.host("abc")), "abc");
}

// A stream opened for reading takes no writes, one opened for writing gives no bytes: not even
// while the one holds bytes to give and the other has room to fill.
TEST(DiskStreams, EachKindOfStreamRefusesTheOthersCalls) {
    HeadlessPc pc("", new_drive());
    put_host_bytes(pc.host("abc"), "abc");
    DosFile* r = dos_fopen("c:\\abc", "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(dos_fgetc(r), 'a');
    EXPECT_EQ(dos_fputc('z', r), -1);
    EXPECT_EQ(dos_fwrite("z", 1, 1, r), 0u);
    EXPECT_EQ(dos_ftruncate(r, 0), -1);
    EXPECT_EQ(dos_fgetc(r), 'b');
    EXPECT_EQ(dos_fgetc(r), 'c');
    EXPECT_EQ(dos_fclose(r), 0);
    DosFile* w = dos_fopen("c:\\abc", "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(dos_fputc('q', w), 'q');
    char byte = 0;
    EXPECT_EQ(dos_fgetc(w), -1);
    EXPECT_EQ(dos_fread(&byte, 1, 1, w), 0u);
    EXPECT_EQ(dos_ftruncate(w, -1), -1);
    EXPECT_EQ(dos_fclose(w), 0);
    EXPECT_EQ(host_bytes(pc.host("abc")), "q");
}

TEST(DiskStreams, FlushAndLengthSeeWhatIsBuffered) {
    HeadlessPc pc("", new_drive());
    DosFile* f = dos_fopen("c:\\log", "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(dos_fwrite("0123456789", 1, 10, f), 10u);
    EXPECT_EQ(dos_filelength(f), 10);
    EXPECT_EQ(dos_fflush(f), 0);
    EXPECT_EQ(host_bytes(pc.host("log")), "0123456789");
    EXPECT_EQ(dos_fputc('x', f), 'x');
    EXPECT_EQ(dos_ftruncate(f, 4), 0);  // the buffered byte goes first, then the cut
    EXPECT_EQ(dos_filelength(f), 4);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(host_bytes(pc.host("log")), "0123");
}

// What "wb" writes takes the target's name at a close that succeeds, whole, and only then: a
// kill, a full disk or a discard before leaves the target as it was and no other file behind.
TEST(DiskStreams, WbTakesTheNameOnlyAtASuccessfulClose) {
    HeadlessPc pc("", new_drive());
    const fs::path target = pc.host("Program Files/target.bin");
    const char* dos = "c:\\PROGRA~1\\TARGET.BIN";
    put_host_bytes(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    auto names = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(target.parent_path()))
            all.push_back(e.path().filename().string());
        return all;
    };

    DosFile* f = dos_fopen(dos, "wb");
    ASSERT_NE(f, nullptr);
    std::string big(200000, 'n');  // more than one buffer's worth
    ASSERT_EQ(dos_fwrite(big.data(), 1, big.size(), f), big.size());
    EXPECT_EQ(dos_fflush(f), 0);
    EXPECT_EQ(dos_filelength(f), static_cast<long>(big.size()));
    EXPECT_EQ(host_bytes(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"target.bin"});
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(host_bytes(target), big);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    f = dos_fopen(dos, "wb");
    ASSERT_NE(f, nullptr);
    dos_fputc('d', f);
    EXPECT_EQ(dos_fdiscard(f), 0);
    EXPECT_EQ(dos_fclose(f), -1);  // gone
    EXPECT_EQ(host_bytes(target), big);

    {
        pc::testing::FullDisk disk(5);
        EXPECT_EQ(write_file(dos, "wb", "too long"), -1);
    }
    EXPECT_EQ(host_bytes(target), big);

    // A stream the program never closed was never finished.
    f = dos_fopen("c:\\PROGRA~1\\new.bin", "wb");
    ASSERT_NE(f, nullptr);
    dos_fputc('n', f);
    pc::close_all_files(pc.pc().files());
    EXPECT_EQ(names(), std::vector<std::string>{"target.bin"});

    // A link inside the drive is written through; the link stays.
    fs::create_symlink("target.bin", pc.host("Program Files/link.bin"));
    EXPECT_EQ(write_file("c:\\PROGRA~1\\LINK.BIN", "wb", "through"), 0);
    EXPECT_EQ(host_bytes(target), "through");
    EXPECT_TRUE(fs::is_symlink(pc.host("Program Files/link.bin")));
}

// Setup's copy: byte by byte from one stream to the other, over many buffers and the parts that
// go to the disk while the rest is written; the copy takes the target's name whole at its close.
TEST(DiskStreams, ACopyByteByByteArrivesWhole) {
    HeadlessPc pc("", new_drive());
    std::string source(5 * 1024 * 1024 + 321, '\0');
    for (std::size_t at = 0; at < source.size(); ++at) {
        source[at] = static_cast<char>((at * 7919) >> 5);
    }
    put_host_bytes(pc.host("SOURCE.BIN"), source);
    put_host_bytes(pc.host("TARGET.BIN"), "old");
    DosFile* from = dos_fopen("c:\\SOURCE.BIN", "rb");
    DosFile* to = dos_fopen("c:\\TARGET.BIN", "wb");
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    int c = 0;
    std::size_t copied = 0;
    while ((c = dos_fgetc(from)) != -1) {
        ASSERT_EQ(dos_fputc(c, to), c);
        ++copied;
    }
    EXPECT_EQ(copied, source.size());
    EXPECT_NE(dos_feof(from), 0);
    EXPECT_EQ(host_bytes(pc.host("TARGET.BIN")), "old");
    EXPECT_EQ(dos_fclose(from), 0);
    EXPECT_EQ(dos_fclose(to), 0);
    EXPECT_TRUE(host_bytes(pc.host("TARGET.BIN")) == source);
}

// A disk that fills while a stream is open counts every byte put after that, buffered or not.
TEST(DiskStreams, ADiskThatFillsWhileAStreamIsOpenRefusesItsBytes) {
    HeadlessPc pc("", new_drive());
    put_host_bytes(pc.host("TARGET.BIN"), "old");
    DosFile* f = dos_fopen("c:\\TARGET.BIN", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fputc('a', f), 'a');
    {
        pc::testing::FullDisk disk(2);
        EXPECT_EQ(dos_fputc('b', f), 'b');
        EXPECT_EQ(dos_fputc('c', f), 'c');
        EXPECT_EQ(dos_fputc('d', f), -1);
    }
    EXPECT_EQ(dos_fclose(f), -1);
    EXPECT_EQ(host_bytes(pc.host("TARGET.BIN")), "old");
}

// A reader takes the file as it stood between two changes and reads no further: what is
// appended after its open, or cut and written anew at its end, never mixes into its records.
TEST(DiskStreams, ReadersSeeTheFileAsItStoodAtTheirOpen) {
    HeadlessPc pc("", new_drive());
    const fs::path file = pc.host("DATA.DAT");
    put_host_bytes(file, std::string(240, 'a') + "torn");
    DosFile* reader = dos_fopen("c:\\DATA.DAT", "rb");
    ASSERT_NE(reader, nullptr);
    // A store beside it: the torn tail cut, a record appended.
    DosFile* writer = dos_fopen("c:\\DATA.DAT", "ab");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(dos_ftruncate(writer, 240), 0);
    const std::string record(120, 'b');
    EXPECT_EQ(dos_fwrite(record.data(), 120, 1, writer), 1u);
    EXPECT_EQ(dos_fclose(writer), 0);
    std::array<char, 120> got{};
    int whole = 0;
    while (dos_fread(got.data(), got.size(), 1, reader) == 1) {
        EXPECT_EQ(std::string(got.data(), got.size()), std::string(120, 'a'));
        ++whole;
    }
    EXPECT_EQ(whole, 2);
    EXPECT_NE(dos_feof(reader), 0);
    dos_fclose(reader);
    EXPECT_EQ(host_bytes(file), std::string(240, 'a') + record);
}

// How many of this process's descriptors are open on `file`.
int descriptors_on(const fs::path& file) {
    int open = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == file) ++open;
    }
    return open;
}

// The record file is replaced (a backup put back) while a store waits for another writer's
// lock: the store goes to the file the name leads to now, not to the one that lost its name.
TEST(DiskStreams, AnAppenderThatWaitedWritesWhereTheNameNowLeads) {
    HeadlessPc pc("", new_drive());
    const fs::path file = fs::weakly_canonical(pc.host("DATA.DAT"));
    put_host_bytes(file, "old");
    const int holder = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> ended{false};
    int status = 0;
    std::thread store([&] {
        status = write_file("c:\\DATA.DAT", "ab", "record");
        ended = true;
    });
    // The store has the file open and waits for its lock.
    while (!ended && descriptors_on(file) < 2) std::this_thread::yield();
    put_host_bytes(pc.host("DATA.NEW"), "restored");
    fs::rename(pc.host("DATA.NEW"), file);
    ::close(holder);
    store.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host_bytes(file), "restoredrecord");
}

// Writes beyond the host's file size limit fail, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    sighandler_t old_handler_;
};

TEST(DiskStreams, DataThatCouldNotBeWrittenFailsTheClose) {
    HeadlessPc pc("", new_drive());
    std::string record(120, 'r');
    DosFile* flushed = dos_fopen("c:\\flushed", "wb");
    DosFile* closed = dos_fopen("c:\\closed", "wb");
    ASSERT_NE(flushed, nullptr);
    ASSERT_NE(closed, nullptr);
    {
        FileSizeLimit limit(100);
        // Buffered: the writes are taken, the loss shows when the bytes go to the disk.
        EXPECT_EQ(dos_fwrite(record.data(), record.size(), 1, flushed), 1u);
        EXPECT_EQ(dos_fwrite(record.data(), record.size(), 1, closed), 1u);
        EXPECT_EQ(dos_fflush(flushed), -1);
        EXPECT_EQ(dos_fclose(closed), -1);
    }
    // The loss stays reported when the stream is closed later.
    EXPECT_EQ(dos_fclose(flushed), -1);

    // A copy of many buffers, whose writes the host makes while the next buffer fills: the
    // loss shows at a later byte or at the close, and the target never takes its name.
    DosFile* copy = dos_fopen("c:\\copied", "wb");
    ASSERT_NE(copy, nullptr);
    {
        FileSizeLimit limit(100000);
        bool refused = false;
        for (int i = 0; i < 400000 && !refused; ++i) refused = dos_fputc('c', copy) == -1;
        EXPECT_EQ(dos_fclose(copy), -1);
    }
    EXPECT_FALSE(fs::exists(pc.host("copied")));
}

TEST(DiskStreams, ProgramFilesMadeOnTheDriveCanRun) {
    HeadlessPc pc("", new_drive());
    mode_t saved = umask(027);
    struct Case {
        const char* dos;
        const char* host;
        mode_t mode;
    };
    const Case cases[] = {
        {"c:\\PROGRA~1\\GAME.EXE", "Program Files/GAME.EXE", 0750},
        {"c:\\end.exe", "end.exe", 0750},
        {"c:\\Uninstal.Exe", "Uninstal.Exe", 0750},
        {"c:\\DATA.DAT", "DATA.DAT", 0640},
        {"c:\\EXE", "EXE", 0640},
        {"c:\\GAME.EXE.BAK", "GAME.EXE.BAK", 0640},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_file(c.dos, "wb", "MZ"), 0) << c.dos;
        EXPECT_EQ(fs::status(pc.host(c.host)).permissions(), static_cast<fs::perms>(c.mode))
            << c.dos;
    }
    // A program left open gets its permission when the machine closes its files.
    DosFile* f = dos_fopen("c:\\LEFT.EXE", "ab");
    ASSERT_NE(f, nullptr);
    dos_fputc('M', f);
    pc::close_all_files(pc.pc().files());
    EXPECT_EQ(fs::status(pc.host("LEFT.EXE")).permissions(), static_cast<fs::perms>(0750));
    EXPECT_EQ(host_bytes(pc.host("LEFT.EXE")), "M");
    umask(saved);
}

TEST(DiskFolders, OneLevelAtATime) {
    HeadlessPc pc("", new_drive());
    EXPECT_EQ(dos_mkdir("c:\\WINDOWS"), 0);
    EXPECT_EQ(dos_mkdir("c:\\windows"), -1);  // exists, in another case
    EXPECT_EQ(dos_mkdir("c:\\WINDOWS\\Dorvalen"), 0);
    EXPECT_EQ(dos_mkdir("c:\\PROGRA~1\\Dorvalen"), 0);
    EXPECT_TRUE(fs::is_directory(pc.host("Program Files/Dorvalen")));
    EXPECT_EQ(dos_mkdir("c:\\a\\b"), -1);  // no parent
    EXPECT_FALSE(fs::exists(pc.host("a")));
    EXPECT_EQ(dos_mkdir("c:\\"), -1);
    EXPECT_EQ(dos_mkdir("c:\\PROGRA~2\\x"), -1);

    EXPECT_EQ(write_file("c:\\WINDOWS\\Dorvalen\\f", "wb", "x"), 0);
    EXPECT_EQ(dos_rmdir("c:\\WINDOWS\\Dorvalen"), -1);     // not empty
    EXPECT_EQ(dos_rmdir("c:\\WINDOWS\\Dorvalen\\F"), -1);  // a file
    EXPECT_EQ(dos_remove("c:\\WINDOWS\\Dorvalen"), -1);    // a folder
    EXPECT_EQ(dos_remove("c:\\WINDOWS\\DORVALEN\\F"), 0);
    EXPECT_EQ(dos_remove("c:\\WINDOWS\\DORVALEN\\F"), -1);
    EXPECT_EQ(dos_rmdir("c:\\WINDOWS\\dorvalen"), 0);
    EXPECT_FALSE(fs::exists(pc.host("WINDOWS/Dorvalen")));
    EXPECT_EQ(dos_rmdir("c:\\"), -1);
    EXPECT_EQ(dos_rmdir("c:\\.."), -1);
    EXPECT_TRUE(fs::is_directory(pc.drive()));
}

TEST(DiskFolders, TheCurrentDirectoryServesRelativeNames) {
    HeadlessPc pc("", new_drive());
    ASSERT_EQ(dos_mkdir("c:\\WINDOWS"), 0);
    EXPECT_EQ(dos_chdir("c:\\windows"), 0);
    EXPECT_EQ(write_file("here.txt", "wb", "h"), 0);
    EXPECT_EQ(host_bytes(pc.host("WINDOWS/here.txt")), "h");
    EXPECT_EQ(dos_rmdir("c:\\WINDOWS"), -1);  // current
    EXPECT_EQ(dos_chdir("missing"), -1);
    EXPECT_EQ(dos_chdir(".."), 0);
    EXPECT_EQ(write_file("root.txt", "wb", "r"), 0);
    EXPECT_TRUE(fs::exists(pc.host("root.txt")));
    EXPECT_EQ(std::string(dos_host_path("windows\\HERE.TXT")), pc.host("WINDOWS/here.txt"));
    EXPECT_EQ(std::string(dos_host_path("d:\\x")), "");
}

TEST(DiskFolders, IsdirTellsFoldersFromFilesAndMissingNames) {
    HeadlessPc pc("", new_drive());
    ASSERT_EQ(dos_mkdir("c:\\WINDOWS"), 0);
    ASSERT_EQ(write_file("c:\\WINDOWS\\f.txt", "wb", "f"), 0);
    const struct {
        const char* path;
        int isdir;
    } cases[] = {
        {"c:\\windows", 1},
        {"C:/WINDOWS/", 1},
        {"c:\\", 1},
        {"c:\\PROGRA~1", 1},  // the short name of a folder of a new drive
        {"c:\\WINDOWS\\F.TXT", 0},
        {"c:\\missing", 0},
        {"c:\\missing\\x", 0},
        {"d:\\", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dos_isdir(c.path), c.isdir) << c.path;
    EXPECT_EQ(dos_isdir(nullptr), 0);
}

TEST(DiskEnvironment, ListLoginAndHostEnvironment) {
    HeadlessPc::Options options = new_drive();
    options.environment = std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
    {
        HeadlessPc pc("", options);
        char** list = dos_environ();
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list[0], "COMSPEC=C:\\COMMAND.COM");
        EXPECT_STREQ(list[1], "PATH=C:\\");
        EXPECT_EQ(list[2], nullptr);
        EXPECT_EQ(dos_environ(), list);  // kept alive
        EXPECT_STREQ(dos_login_name(), "player");
    }
    HeadlessPc host("", new_drive());
    char** list = dos_environ();
    std::size_t i = 0;
    for (; environ[i] != nullptr; ++i) ASSERT_STREQ(list[i], environ[i]);
    EXPECT_EQ(list[i], nullptr);
}

}  // namespace
