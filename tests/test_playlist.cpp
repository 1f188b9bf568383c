// The show script: length, music path and the registered time line.
#include <gtest/gtest.h>

#include "player/player.h"
#include "player/playlist.h"

TEST(Playlist, LengthAndMusic) {
    playlistInit();
    EXPECT_FLOAT_EQ(getPlaylistLength(), 82.0f);
    EXPECT_STREQ(getPlaylistMusic(), "data/music/TRUMBLEX.mod");
    playerDeinit();
}
