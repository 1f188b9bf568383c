// ioReadFileToBuffer: whole text files with CR LF read as LF, and none for empty, missing,
// unnamed and non-regular files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "render/io.h"

namespace {

class IoTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/plovnik-io-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf " + dir).c_str()); }

    std::string file(const char* name, const std::string& contents) {
        std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(contents.data(), 1, contents.size(), f);
        fclose(f);
        return path;
    }
};

TEST_F(IoTest, ReadsText) {
    struct {
        const char* name;
        std::string contents, expected;
    } cases[] = {
        {"crlf.txt", "first line\r\nsecond line", "first line\nsecond line"},
        {"crlf_end.txt", "a\r\nb\r\n", "a\nb\n"},
        {"lf.txt", "a\nb\n", "a\nb\n"},
        {"lone_cr.txt", "a\rb\r", "a\rb\r"},
        {"crcrlf.txt", "a\r\r\nb", "a\r\nb"},
        {"one_byte.txt", "x", "x"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        char* text = ioReadFileToBuffer(file(c.name, c.contents).c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.expected);
        free(text);
    }
}

TEST_F(IoTest, NoneForEmptyMissingAndUnreadable) {
    EXPECT_EQ(ioReadFileToBuffer(file("empty.txt", "").c_str()), nullptr);
    EXPECT_EQ(ioReadFileToBuffer((dir + "/missing.txt").c_str()), nullptr);
    EXPECT_EQ(ioReadFileToBuffer(nullptr), nullptr);
    EXPECT_EQ(ioReadFileToBuffer(dir.c_str()), nullptr); // a directory
}

} // namespace
