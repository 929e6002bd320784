// The sample drawing program: it writes a PNG of the expected size with ink in each of its
// three areas, and refuses a missing argument and an unwritable file with a failure status.
#include "platform/graphics/image.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int run(const std::string& arguments) {
    const std::string command = std::string("'") + QZ_DRAWSAMPLE + "' " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool inked(const platform::NSImage& image, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto p = image.pixelAt(x, y);
            if (p.r < 200 || p.g < 200 || p.b < 200) {
                return true;
            }
        }
    }
    return false;
}

TEST(DrawSample, WritesThePictureAsPNG) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qz-sample-" + std::to_string(getpid()) + ".png"))
                                 .string();
    ASSERT_EQ(run("'" + path + "'"), 0);
    auto image = platform::NSImage::imageWithContentsOfFile(path);
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelsWide(), 480);
    EXPECT_EQ(image->pixelsHigh(), 320);
    EXPECT_EQ(image->pixelAt(470, 5).a, 255);      // opaque white background
    EXPECT_TRUE(inked(*image, 20, 20, 460, 130));  // the text lines at the top
    EXPECT_TRUE(inked(*image, 20, 230, 100, 290)); // the first swatch
    EXPECT_TRUE(inked(*image, 320, 160, 460, 260)); // the rotated label
    EXPECT_EQ(image->pixelAt(40, 250).r, 255);     // the red swatch's flat upper half
}

TEST(DrawSample, FailsWithoutAWritableOutput) {
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("/no/such/folder/sample.png"), 1);
}

} // namespace
