// Keeps Mesa's DRI driver loaded after the test's window closes, for LeakSanitizer's sake.
#pragma once

// Pins every loaded DRI driver so closing the window does not unload it. Textured and point drawing
// make the driver allocate memory it only drops when unloaded; once unloaded, LeakSanitizer cannot
// name the driver's frames (so no suppression applies) and reports that memory as a leak.
void benchPinDriver(void);
