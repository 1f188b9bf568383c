// The showcase: a second time line that shows the engine's post-processing effects one after
// another, each over pictures drawn by the show's own scenes, with a caption naming the effect.
#pragma once

struct Timeline;

// Sets the showcase's length and registers its scenes with the player.
void showcaseInit(void);
// Length of the showcase in seconds (known before showcaseInit).
float getShowcaseLength(void);
// The showcase plays the show's music.
const char* getShowcaseMusic(void);
// The showcase's time line, for the frame loop and the capture tool.
const Timeline* getShowcaseTimeline(void);
// Caption of the section playing at the given showcase time, or null between and after sections.
const char* getShowcaseCaption(float seconds);
