// The minimal show's time line, shared by the program that plays it and the one that captures it.
#pragma once

struct Timeline;

// Four seconds: the backdrop, the square and the glow over both, without music.
const Timeline* minimalTimeline(void);
