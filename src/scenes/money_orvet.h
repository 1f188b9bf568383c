// The currency scene: rings of pentagrams and spinning red currency symbols filled with banknotes
// fly out of the depth towards the viewer, after a red flash.
#pragma once

struct PlayerScene;

// One flying object: a pentagram ring (only z is used) or a currency sprite.
struct MoneyParticle {
    float x;      // horizontal offset of a sprite (3D units)
    float y;      // vertical offset of a sprite (3D units)
    float z;      // depth; more negative is further away
    float spin;   // extra turning rate of a sprite, degrees per unit of progress
    int currency; // 0 dollar, 1 euro, 2 pound
    int note;     // which of the currency's two banknotes fills the sprite
};

// Remembers the scene, loads the pictures and places the rings and sprites.
void moneyOrvetInit(PlayerScene* scene);
// Moves everything on to the show time in 12 ms steps and draws the frame.
void moneyOrvetRun(PlayerScene* scene);
// Does nothing (the pictures live as long as the context).
void moneyOrvetDeinit(PlayerScene* scene);
// The ring (index 0 to 9) or sprite (index 0 to 49) records, for tests and tools.
const MoneyParticle* moneyOrvetParticle(bool sprite, int index);
