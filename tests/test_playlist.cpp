// The show script: length, music path and the time line it hands to the player.
#include <gtest/gtest.h>

#include "player/player.h"
#include "shows/playlist.h"

TEST(Playlist, LengthAndMusic) {
    playlistInit();
    EXPECT_FLOAT_EQ(getPlaylistLength(), 82.0f);
    EXPECT_STREQ(getPlaylistMusic(), "data/music/TRUMBLEX.mod");
    playerDeinit();
}

TEST(Playlist, TheTimeLineRegistersTheShowsScenes) {
    const Timeline* show = getShowTimeline();
    ASSERT_NE(show, nullptr);
    EXPECT_STREQ(show->caption, "Plovnik");
    EXPECT_STREQ(show->music(), getPlaylistMusic());
    playerSetPlaylist(show->registerScenes);
    playerLoadScenes();
    playerSetPlaylist(nullptr);
    // GLOBALS under everything, then four sections that follow one another without gap.
    const struct {
        const char* name;
        float start, end;
    } scenes[] = {
        {"GLOBALS", 0, 59940}, {"INTRO", 0, 23}, {"CREDITS", 23, 47}, {"SOLO", 47, 63}, {"SOLO", 63, 82}};
    PlayerScene* scene = getPlayerSceneHead();
    for (const auto& want : scenes) {
        ASSERT_NE(scene, nullptr) << want.name;
        EXPECT_STREQ(scene->name, want.name);
        EXPECT_FLOAT_EQ(scene->start, want.start) << want.name;
        EXPECT_FLOAT_EQ(scene->end, want.end) << want.name;
        scene = scene->next;
    }
    EXPECT_EQ(scene, nullptr);
    playerDeinit();
}
