// The drawing program's time line: a plain sheet, the spline editor over it and lines of help,
// played until the person drawing quits.
#pragma once

struct Timeline;

// Registers the sheet, the editor and the help line with the player.
void drawingInit(void);
// The drawing program's time line (no end, no music).
const Timeline* getDrawingTimeline(void);
// Help line number line (0: the keys, 1: the editor's settings, 2: the drawing's file and the full
// path of the last save, 3: the last report about a file) in out, at most size - 1 characters; false
// when there is no such line to show.
bool drawingHelpLine(int line, char* out, int size);
