// Text post-process: a bracket around a scene's text drawing that shows the text only through
// small, soft-edged windows jumping to new random places every 0.045 s of show time.
#pragma once

// Number of windows the captured text shows through.
const int POSTPROCESS_TEXT_WINDOWS = 200;

// Makes the capture texture and loads the window mask (once per program); restarts the scatter.
void postprocessTextInit(void);
// Shrinks the viewport to the capture's corner; the text drawn next lands there.
void postprocessTextStartRun(void);
// Captures the corner, clears the frame and draws the capture through the scattered windows.
void postprocessTextEndRun(void);
// Does nothing: the textures live as long as the program.
void postprocessTextDeinit(void);
// Lower-left corner of window index in the 1024 x 768 unit space of the scatter.
void postprocessTextWindowPosition(int index, float* x, float* y);
