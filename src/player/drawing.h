// The drawing program's time line: a plain sheet, the spline editor over it and a line of help,
// played until the person drawing quits.
#pragma once

struct Timeline;

// Registers the sheet, the editor and the help line with the player.
void drawingInit(void);
// The drawing program's time line (no end, no music).
const Timeline* getDrawingTimeline(void);
// The help line shown for the editor's current settings (at most size - 1 characters).
void drawingHelpLine(char* out, int size);
