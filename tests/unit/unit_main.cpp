// The unit tests' main: every test process gets a private temporary directory (GoogleTest's
// TempDir() follows TEST_TMPDIR, std::filesystem's TMPDIR), so tests that run side by side
// never share a file; the directory is removed at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrix-test-XXXXXX").string();
    char* dir = mkdtemp(pattern.data());
    if (dir) {
        setenv("TEST_TMPDIR", dir, 1);
        setenv("TMPDIR", dir, 1);
    }
    int result = RUN_ALL_TESTS();
    if (dir) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
