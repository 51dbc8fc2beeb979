// Whole files: a writer replaces its file whole or leaves it as it was (a failure, a
// dropped file, a full disk, two writers at once), and every reader of the program takes
// only regular files of a bounded size, refusing a FIFO, a device, a folder and a sparse
// file of gigabytes at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "asm/assembler.h"
#include "core/file_io.h"
#include "core/loaders.h"
#include "core/state_file.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FileIoTest : public MachineTest {
protected:
    TempCurrentDirectory dir_{"zentrix_file_io_"};

    // The names in the current folder: a writer leaves no temporary file behind.
    static std::vector<std::string> names() {
        std::vector<std::string> list;
        for (const auto& e : fs::directory_iterator(".")) list.push_back(e.path().filename().string());
        std::sort(list.begin(), list.end());
        return list;
    }
};

TEST_F(FileIoTest, AWholeFileReplacesTheOldOneAndLeavesNoTemporaryFile) {
    write_file("out.bin", "old contents");
    const std::string data(100000, 'n');
    ASSERT_TRUE(write_whole_file("out.bin", data.data(), data.size()));
    EXPECT_EQ(read_file("out.bin"), data);
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
    ASSERT_TRUE(write_whole_file("new.bin", "x", 1));
    EXPECT_EQ(read_file("new.bin"), "x");
}

TEST_F(FileIoTest, AFileDroppedOrAbandonedBeforeItsCommitLeavesTheOldOne) {
    write_file("out.bin", "old");
    {
        StagedFile f;
        ASSERT_TRUE(f.open("out.bin"));
        ASSERT_TRUE(f.write("new new new", 11));
        EXPECT_EQ(names().size(), 2u);  // the temporary file beside it
    }
    EXPECT_EQ(read_file("out.bin"), "old");
    StagedFile f;
    ASSERT_TRUE(f.open("out.bin"));
    ASSERT_TRUE(f.write("new", 3));
    ASSERT_TRUE(f.finish());
    f.abandon();
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(read_file("out.bin"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
}

TEST_F(FileIoTest, TheReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
    write_file("target.txt", "old");
    ASSERT_EQ(::chmod("target.txt", 0640), 0);
    fs::create_symlink("target.txt", "link.txt");
    ASSERT_TRUE(write_whole_file("link.txt", "new", 3));
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(read_file("target.txt"), "new");
    struct stat st;
    ASSERT_EQ(::stat("target.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileIoTest, AReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    write_file("kept.bin", "old");
    ASSERT_EQ(::chmod("kept.bin", 0444), 0);
    EXPECT_FALSE(write_whole_file("kept.bin", "new", 3));
    EXPECT_STREQ(file_error(), std::strerror(EACCES));
    EXPECT_EQ(read_file("kept.bin"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bin"});
}

TEST_F(FileIoTest, ADeviceIsWrittenDirectlyAndAFolderIsRefused) {
    ASSERT_TRUE(write_whole_file("/dev/null", "abc", 3));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    fs::create_directory("folder");
    EXPECT_FALSE(write_whole_file("folder", "abc", 3));
    EXPECT_STREQ(file_error(), std::strerror(EISDIR));
    EXPECT_FALSE(write_whole_file("no/such/folder/x.bin", "abc", 3));
    EXPECT_TRUE(fs::is_directory("folder"));
}

// Two writers of the same name at once, each its own content again and again: whenever
// the file is read it is one of the two, whole.
TEST_F(FileIoTest, TwoWritersAtOnceLeaveOneWholeFile) {
    const std::string small(9367, 's'), large(140440, 'L');
    ASSERT_TRUE(write_whole_file("state.zxs", small.data(), small.size()));
    std::atomic<bool> failed{false};
    auto writer = [&failed](const std::string& data) {
        for (int i = 0; i < 200; ++i)
            if (!write_whole_file("state.zxs", data.data(), data.size())) failed = true;
    };
    std::thread a(writer, small), b(writer, large);
    int torn = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string now = read_file("state.zxs");
        if (now != small && now != large) ++torn;
    }
    a.join();
    b.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(torn, 0);
    const std::string last = read_file("state.zxs");
    EXPECT_TRUE(last == small || last == large);
    EXPECT_EQ(names(), std::vector<std::string>{"state.zxs"});
}

TEST_F(FileIoTest, AReadStopsAtItsLimit) {
    write_file("ten.bin", "0123456789");
    std::string got;
    EXPECT_EQ(read_input_file("ten.bin", 10, got), ReadResult::OK);
    EXPECT_EQ(got, "0123456789");
    EXPECT_EQ(read_input_file("ten.bin", 9, got), ReadResult::TOO_LARGE);
    EXPECT_STREQ(file_error(), "larger than 9 bytes");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(check_input_file("ten.bin", 9), ReadResult::TOO_LARGE);
    EXPECT_EQ(check_input_file("ten.bin", 10), ReadResult::OK);
    EXPECT_EQ(read_input_file("missing.bin", 10, got), ReadResult::UNREADABLE);
    EXPECT_STREQ(file_error(), std::strerror(ENOENT));
}

// Every reader of a named file, with what it returns for a good one of its kind.
struct Reader {
    const char* name;
    std::function<bool(const char*)> read;
};

const Reader readers[] = {
    {"load_binary_file", [](const char* n) { return load_binary_file(n, 0x1000); }},
    {"load_hex_file", [](const char* n) { return load_hex_file(n, 0); }},
    {"load_state", [](const char* n) { return load_state(n); }},
    {"load_config_file", [](const char* n) { return load_config_file(n); }},
    {"run_script_file", [](const char* n) { return run_script_file(n); }},
    {"load_symbol_file", [](const char* n) { return load_symbol_file(n); }},
    {"asm_read_file", [](const char* n) {
         std::string text;
         return asm_read_file(n, text);
     }},
    {"assemble", [](const char* n) {
         AsmResult r;
         return assemble(n, r);
     }},
};

// A FIFO with no writer (an open for reading would wait for one forever), endless devices,
// a folder and a sparse file of 4 GB: every reader answers false at once, and takes no
// memory for the sparse file.
TEST_F(FileIoTest, EveryReaderRefusesAFifoADeviceAFolderAndAHugeSparseFile) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    fs::create_directory("folder");
    {
        std::ofstream sparse("sparse", std::ios::binary);
    }
    fs::resize_file("sparse", 4ull << 30);
    for (const Reader& r : readers) {
        for (const char* input : {"fifo", "/dev/zero", "/dev/urandom", "folder", "sparse"}) {
            SCOPED_TRACE(std::string(r.name) + " of " + input);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const auto start = std::chrono::steady_clock::now();
            const bool read = r.read(input);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            EXPECT_FALSE(read);
            EXPECT_LT(seconds, 5.0);  // a read of the whole sparse file would take far longer
        }
    }
}

TEST_F(FileIoTest, TheReasonNamesWhatWasRefused) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    fs::create_directory("folder");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"fifo", "not a regular file"}, {"/dev/zero", "not a regular file"}, {"folder", "Is a directory"}};
    for (const auto& c : cases) {
        std::string got;
        EXPECT_EQ(read_input_file(c.name, 100, got), ReadResult::UNREADABLE) << c.name;
        EXPECT_STREQ(file_error(), c.reason) << c.name;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_hex_file("fifo", 0));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error:: not a regular file\n");
    EXPECT_EQ(out, "\nFile fifo not present\n");
}

// ---- A full disk: a small tmpfs, mounted where the test may mount ----

class FullDiskTest : public FileIoTest {
protected:
    void SetUp() override {
        FileIoTest::SetUp();
        fs::create_directory("disk");
        mounted_ = std::system("mount -t tmpfs -o size=64k tmpfs disk 2>/dev/null") == 0;
        if (!mounted_) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        write_file("disk/old.bin", "old contents");
        // The rest of the disk taken, so that a new file can be created but not written.
        std::ofstream filler("disk/filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64; ++i) filler.write(block.data(), block.size());
    }
    void TearDown() override {
        if (mounted_) {
            EXPECT_EQ(std::system("umount disk"), 0);
        }
        FileIoTest::TearDown();
    }
    bool mounted_ = false;
};

TEST_F(FullDiskTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const std::string data(20000, 'n');
    EXPECT_FALSE(write_whole_file("disk/old.bin", data.data(), data.size()));
    EXPECT_STREQ(file_error(), std::strerror(ENOSPC));
    EXPECT_EQ(read_file("disk/old.bin"), "old contents");
    EXPECT_FALSE(fs::exists("disk/new.bin"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("disk")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "old.bin"}));
}

TEST_F(FullDiskTest, OutputsPutInPlaceTogetherReplaceNothingWhenOneFails) {
    write_file("here.bin", "old here");
    StagedFile here, there;
    const std::string data(20000, 'n');
    ASSERT_TRUE(here.open("here.bin"));
    ASSERT_TRUE(here.write(data.data(), data.size()));
    ASSERT_TRUE(there.open("disk/old.bin"));
    there.write(data.data(), data.size());
    std::string failed;
    EXPECT_FALSE(commit_together({&here, &there}, &failed));
    EXPECT_EQ(failed, "disk/old.bin");
    EXPECT_EQ(read_file("here.bin"), "old here");
    EXPECT_EQ(read_file("disk/old.bin"), "old contents");
    EXPECT_EQ(names(), (std::vector<std::string>{"disk", "here.bin"}));
}

}  // namespace
