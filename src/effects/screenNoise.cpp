// An empty scene: its callbacks draw nothing and keep nothing, so a show can reserve a place on
// its time line. Depends on nothing but the scene callback signature.
#include "effects/screenNoise.h"

void screenNoiseInit(PlayerScene* scene) {
    (void)scene;
}

void screenNoiseRun(PlayerScene* scene) {
    (void)scene;
}

void screenNoiseDeinit(PlayerScene* scene) {
    (void)scene;
}
