// Whole files on Windows: the temporary file is renamed over the old one (MoveFileEx
// replaces it), names in the ANSI code page land exactly where fopen puts them, text
// files get CR LF, and devices (NUL, CON) and folders are refused as inputs at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "core/file_io.h"

namespace {

std::string read_back(const char* name) {
    std::string bytes;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return "(none)";
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes += static_cast<char>(c);
    std::fclose(f);
    return bytes;
}

// The names in the current folder that start with prefix.
int files_starting(const std::string& prefix) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((prefix + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[MAX_PATH], here[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        GetCurrentDirectoryA(MAX_PATH, here);
        home_ = here;
        folder_ = std::string(folder) + "zentrix_file_system_test";
        CreateDirectoryA(folder_.c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryA(home_.c_str());
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
            while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(folder_.c_str());
    }
    std::string home_, folder_;
};

TEST_F(FileSystemTest, ANewFileReplacesTheOldOneAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(write_whole_file("state.zxs", "old", 3));
    ASSERT_TRUE(write_whole_file("state.zxs", "new contents", 12));
    EXPECT_EQ(read_back("state.zxs"), "new contents");
    EXPECT_EQ(files_starting("state"), 1);
    StagedFile dropped;
    ASSERT_TRUE(dropped.open("state.zxs"));
    ASSERT_TRUE(dropped.write("lost", 4));
    dropped.abandon();
    EXPECT_EQ(read_back("state.zxs"), "new contents");
    EXPECT_EQ(files_starting("state"), 1);
}

// Bytes 80h-9Fh and accented letters of the ANSI code page: the file written through a
// temporary name is the one fopen opens by the same name, and it is replaced again.
TEST_F(FileSystemTest, AnsiNamesLandWhereFopenPutsThem) {
    for (const char* name : {"e\x80.pcx", "t\xfc.zxs", "\x9f\xe9.log"}) {
        SCOPED_TRACE(name);
        std::FILE* old = std::fopen(name, "wb");
        ASSERT_NE(old, nullptr);
        std::fputs("old", old);
        std::fclose(old);
        ASSERT_TRUE(write_whole_file(name, "new", 3));
        EXPECT_EQ(read_back(name), "new");
        ASSERT_TRUE(write_whole_file(name, "newer", 5));
        EXPECT_EQ(read_back(name), "newer");
        EXPECT_EQ(files_starting(std::string(name, 2)), 1);
    }
}

TEST_F(FileSystemTest, AReadOnlyFileIsNotReplaced) {
    ASSERT_TRUE(write_whole_file("kept.bin", "old", 3));
    ASSERT_TRUE(SetFileAttributesA("kept.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(write_whole_file("kept.bin", "new", 3));
    EXPECT_EQ(read_back("kept.bin"), "old");
    EXPECT_EQ(files_starting("kept"), 1);
    SetFileAttributesA("kept.bin", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileSystemTest, TextFilesGetCrLfAndBinaryFilesTheirBytes) {
    ASSERT_TRUE(write_whole_file("text.txt", "a\nb\n", 4, true));
    EXPECT_EQ(read_back("text.txt"), "a\r\nb\r\n");
    ASSERT_TRUE(write_whole_file("data.bin", "a\nb\n", 4));
    EXPECT_EQ(read_back("data.bin"), "a\nb\n");
}

TEST_F(FileSystemTest, DevicesAndFoldersAreRefusedAsInputsAndADeviceTakesOutputDirectly) {
    CreateDirectoryA("folder", nullptr);
    for (const char* name : {"NUL", "CON", "folder", "missing.bin"}) {
        SCOPED_TRACE(name);
        std::string contents;
        EXPECT_EQ(read_input_file(name, 1000, contents), ReadResult::UNREADABLE);
    }
    ASSERT_TRUE(write_whole_file("ten.bin", "0123456789", 10));
    std::string contents;
    EXPECT_EQ(read_input_file("ten.bin", 9, contents), ReadResult::TOO_LARGE);
    EXPECT_EQ(read_input_file("ten.bin", 10, contents), ReadResult::OK);
    EXPECT_EQ(contents, "0123456789");
    EXPECT_TRUE(write_whole_file("NUL", "gone", 4));
    EXPECT_FALSE(write_whole_file("folder", "x", 1));
}

}  // namespace
