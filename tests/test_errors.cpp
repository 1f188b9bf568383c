// The engine's one way of failing, across the modules that read files: a call returns failure and,
// when handed a string, one line naming the file and saying why; a null string is accepted and
// fails the same way. Calls that tell the viewer themselves print that line once only when the
// caller does not take it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/debugPrint.h"
#include "render/font.h"
#include "render/image.h"
#include "render/io.h"
#include "sound/sound.h"
#include "splines/splineEditor.h"

namespace {

namespace fs = std::filesystem;

// A call under test: the file's path and where its line goes (null: nowhere); true on success.
using Call = std::function<bool(const char* path, std::string* error)>;

class ErrorsTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/plovnik-errors-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        ASSERT_TRUE(soundInit()) << "the tests run with SDL_AUDIODRIVER=dummy";
        splineEditorSetInput(nullptr);
        splineEditorInit();
    }
    void TearDown() override {
        splineEditorDeinit();
        fontDeinit();
        soundDeinit();
        fs::remove_all(dir);
    }
    // A fixture file of the given bytes; null contents: the path of a file that is not there.
    std::string fixture(const char* name, const char* contents) {
        std::string path = dir + "/" + name;
        if (contents)
            std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
};

bool loadSong(const char* path, std::string* error) {
    soundClearPlaylist();
    soundAddSongToPlaylist(path, "song", 10);
    return soundLoadSong(0, error);
}

bool readText(const char* path, std::string* error) {
    char* text = ioReadFileToBuffer(path, error);
    free(text);
    return text != nullptr;
}

TEST_F(ErrorsTest, FailuresNameTheFileAndSayWhyOnceWhetherOrNotTheCallerTakesTheLine) {
    const char* garbage = "this is not what the file should hold\n";
    struct Case {
        const char* what;
        const char* file;
        const char* contents; // null: the file is missing
        Call call;
        const char* line; // the line the call hands over, "%s" standing for the path
        // What the call adds when it tells the viewer itself (error null); null: it prints nothing.
        const char* told;
    };
    const Case cases[] = {
        {"missing picture", "gone.png", nullptr,
         [](const char* p, std::string* e) {
             Image* image = imageLoadPNG(p, e);
             imageFree(image);
             return image != nullptr;
         },
         "cannot load %s (no such file or directory)", nullptr},
        {"corrupt picture", "bad.png", garbage,
         [](const char* p, std::string* e) {
             Image* image = imageLoadPNG(p, e);
             imageFree(image);
             return image != nullptr;
         },
         "cannot load %s (not a PNG file)", nullptr},
        {"picture for a texture", "bad-texture.png", "",
         [](const char* p, std::string* e) { return imageLoadImage(p, e).textureId != 0; },
         "cannot load %s (the file is empty)", "; it will not be drawn"},
        {"missing font", "gone.ttf", nullptr,
         [](const char* p, std::string* e) { return fontInitPath(p, e); },
         "cannot load %s (no such file or directory)", "; the text will not be drawn"},
        {"corrupt font", "bad.ttf", garbage, [](const char* p, std::string* e) { return fontInitPath(p, e); },
         "cannot load %s (not a font SDL_ttf can read)", "; the text will not be drawn"},
        {"missing module", "gone.mod", nullptr, loadSong, "cannot load %s (no such file or directory)",
         "; the music will not play"},
        {"corrupt module", "bad.xm", garbage, loadSong, "cannot load %s (not a module this player knows)",
         "; the music will not play"},
        {"module for rendering", "bad.mod", garbage,
         [](const char* p, std::string* e) {
             TrackerRender* render = soundOpenRender(p, 48000, e);
             if (render)
                 trackerRenderClose(render);
             return render != nullptr;
         },
         "cannot load %s (not a module this player knows)", nullptr},
        {"missing song list", "gone.txt", nullptr,
         [](const char* p, std::string* e) { return soundLoadPlaylist(p, e); },
         "cannot read %s (no such file or directory)", nullptr},
        {"missing drawing", "gone.dat", nullptr,
         [](const char* p, std::string* e) { return splineEditorLoad(p, e); },
         "cannot read \"%s\" (no such file or directory); nothing loaded", ""},
        {"bad drawing", "bad.dat", garbage,
         [](const char* p, std::string* e) { return splineEditorLoad(p, e); },
         "%s: not a drawing file; nothing loaded", ""},
        {"empty text", "empty.txt", "", readText, "cannot read %s (the file is empty)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = fixture(c.file, c.contents);
        char expected[512];
        snprintf(expected, sizeof expected, c.line, path.c_str());

        std::string error = "unchanged";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.call(path.c_str(), &error));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the line is the caller's
        EXPECT_EQ(error, expected);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.call(path.c_str(), nullptr));
        std::string said = testing::internal::GetCapturedStderr();
        if (c.told)
            EXPECT_EQ(said, std::string(debugGetProgramName()) + ": " + expected + c.told + "\n");
        else
            EXPECT_EQ(said, "");
    }
}

TEST_F(ErrorsTest, SuccessLeavesTheLineAlone) {
    std::string text = fixture("text.txt", "words\n");
    std::string error = "unchanged";
    char* read = ioReadFileToBuffer(text.c_str(), &error);
    EXPECT_STREQ(read, "words\n");
    free(read);
    EXPECT_TRUE(soundLoadPlaylist(fixture("list.txt", "").c_str(), &error)); // an empty list is a list
    EXPECT_EQ(error, "unchanged");
}

} // namespace
