// makemusic: composes the show's music and writes it as a 4-channel ProTracker module ("M.K.").
// Every sample is synthesised here as 8-bit signed data; the song is written out row by row below.
// Output is deterministic: the same program writes the same bytes on every run.
//
// Usage: makemusic OUTPUT.mod
//
// The song lasts 82 seconds in 20 orders and follows the show's scenes; each scene change is heard as a
// change of loudness and colour, not only of notes:
//   orders 0-5   (0 - 23 s)  intro: pad, bells, a held-back beat that builds up; no snare yet
//   orders 6-11  (23 - 47 s) main theme with the full beat, the loudest stretch so far
//   orders 12-15 (47 - 63 s) solo on its own voice, the pulse lead: a quiet, dark breakdown of pads, bells
//   and
//                            low arpeggio runs, then a climb with galloping bass and a soaring line
//   orders 16-19 (63 - 82 s) the full beat and the theme return, lifted, with echoes; order 19 slows down to
//                            a final chord that fades to silence before the end
//
// Instruments that the module-position sync tables watch:
//   sample 1 (sync instrument 0), the power-chord stab: rows 8, 20, 40 and 52 of every order
//   sample 2 (sync instrument 1), the snare: silent in orders 0-5, rows 8, 24, 40 and 56 in orders 6-18,
//                                 rows 12, 24 and 44 in order 19
// No other sample is ever struck on those rows' behalf, and neither of the two is used anywhere else.
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int ROWS = 64;
constexpr int CHANNELS = 4;
constexpr int ORDERS = 20;
constexpr int SAMPLE_SLOTS = 31;
// Playback rate of note C-3 on a PAL Amiga (clock 3546894.6 Hz / period 214). Every sample is rendered as
// if played at this rate, so a drum played at C-3 sounds as synthesised.
constexpr double RATE = 3546894.6 / 214.0;
constexpr double PI = 3.14159265358979323846;

// ProTracker's period table, finetune 0, notes C-1 to B-3.
static const int PERIODS[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                428, 404, 381, 360, 340, 320, 302, 285, 269, 254, 240, 226,
                                214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Sample numbers as stored in the module (1-based).
enum {
    S_STAB = 1, // sync instrument 0
    S_SNARE,    // sync instrument 1
    S_KICK,
    S_HAT,
    S_OPENHAT,
    S_CRASH,
    S_TOM,
    S_BASS,
    S_LEAD,
    S_PADMINOR,
    S_PADMAJOR,
    S_BELL,
    S_PULSE,
    SAMPLE_COUNT = S_PULSE
};

// Channels: Amiga panning puts 0 and 3 on the left, 1 and 2 on the right.
enum { CH_DRUMS = 0, CH_BASS = 1, CH_LEAD = 2, CH_STAB = 3 };

// Musical pitch of tracker note C-2 for each tonal sample, as a MIDI number; drums play at C-3.
static int noteBase(int sample) {
    switch (sample) {
    case S_BASS:
        return 36; // C-2 sounds C2
    case S_STAB:
    case S_PADMINOR:
    case S_PADMAJOR:
        return 48; // C-2 sounds C3
    default:
        return 60; // leads and bell: C-2 sounds C4
    }
}

struct Sample {
    const char* name;
    std::vector<int8_t> data;
    int volume;
    int loopStart;  // bytes, even
    int loopLength; // bytes, even; 0 for a one-shot sample
};

struct Cell {
    int note; // index into PERIODS, -1 for none
    int sample;
    int effect;
    int param;
};

struct Pattern {
    Cell cell[ROWS][CHANNELS];
};

// ---------------------------------------------------------------------------------------------------------
// Synthesis helpers

// A fixed linear congruential generator, so noise is the same on every run and machine.
static uint32_t noiseState = 0x1234567u;
static double noise() {
    noiseState = noiseState * 1664525u + 1013904223u;
    return ((noiseState >> 8) & 0xFFFF) / 32767.5 - 1.0;
}

// Scales a rendered signal to the full 8-bit range and stores it; the first word stays zero, as ProTracker
// replays it as the idle loop of a one-shot sample.
static std::vector<int8_t> quantise(const std::vector<double>& signal, double headroom = 0.97) {
    double peak = 1e-9;
    for (double v : signal)
        peak = std::max(peak, std::fabs(v));
    std::vector<int8_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); i++) {
        long v = std::lround(signal[i] / peak * 127.0 * headroom);
        out[i] = (int8_t)std::max(-127L, std::min(127L, v));
    }
    if (out.size() >= 2 && signal.size() > 2 && signal[0] == 0.0)
        out[0] = out[1] = 0;
    return out;
}

// Gentle two-pole low-pass response used to shape additive spectra.
static double lowpass(double freq, double cutoff) {
    double x = freq / cutoff;
    return 1.0 / std::sqrt(1.0 + x * x * x * x);
}

// Picks a loop length in samples (even) holding a whole number of cycles of a tone near freq, so the tone
// loops without a click; returns the number of cycles through cycles.
static int loopFor(double freq, int approxLength, int* cycles) {
    int best = 0, bestCycles = 0;
    double bestError = 1e9;
    int k0 = std::max(1, (int)std::lround(approxLength * freq / RATE));
    for (int k = std::max(1, k0 - 8); k <= k0 + 8; k++) {
        int len = (int)std::lround(k * RATE / freq);
        len &= ~1;
        double err = std::fabs(std::log2(k * RATE / len / freq));
        if (err < bestError) {
            bestError = err;
            best = len;
            bestCycles = k;
        }
    }
    *cycles = bestCycles;
    return best;
}

// One periodic voice for additive synthesis: 'cycles' whole cycles per loop, saw or square spectrum, or a
// pulse of the given duty cycle (a fraction of the period) when duty is above 0.
struct Voice {
    double cycles;
    double gain;
    bool square;
    double duty = 0;
};

// Renders a sustained tone: an attack of 'attackLength' samples whose brightness and level move from the
// attack values to the sustain values, then one loop. All partials are whole cycles over the loop length.
static Sample sustainedTone(const char* name, int volume, const std::vector<Voice>& voices, int loopLength,
                            int attackLength, double attackCutoff, double sustainCutoff, double attackLevel,
                            double fadeIn) {
    int total = attackLength + loopLength;
    std::vector<double> out(total, 0.0);
    double baseFreq = RATE / loopLength; // one cycle per loop
    for (int n = 0; n < total; n++) {
        double t = n < attackLength ? (double)n / attackLength : 1.0;
        double shape = (1 - t) * (1 - t);
        double cutoff = sustainCutoff + (attackCutoff - sustainCutoff) * shape;
        double level = 1.0 + (attackLevel - 1.0) * shape;
        double rise = fadeIn > 0 ? std::min(1.0, n / (fadeIn * RATE)) : 1.0;
        rise = std::sin(rise * PI / 2);
        double sum = 0;
        for (const Voice& v : voices) {
            for (int h = 1;; h += v.square && v.duty <= 0 ? 2 : 1) {
                double f = baseFreq * v.cycles * h;
                if (f > RATE * 0.45)
                    break;
                double a = v.gain / h * lowpass(f, cutoff);
                if (v.duty > 0)
                    a *= std::sin(PI * h * v.duty); // a narrow pulse has a hollow, nasal spectrum
                sum += a * std::sin(2 * PI * v.cycles * h * n / loopLength);
            }
        }
        out[n] = sum * level * rise;
    }
    // The attack is rendered with the loop's phases, so the sample runs straight into its loop.
    Sample s{name, quantise(out, 0.9), volume, attackLength, loopLength};
    s.data[0] = s.data[1] = 0;
    return s;
}

static Sample makeKick() {
    int len = (int)(0.42 * RATE) & ~1;
    std::vector<double> out(len);
    double phase = 0;
    for (int n = 0; n < len; n++) {
        double t = n / RATE;
        double f = 44 + 120 * std::exp(-t / 0.03);
        phase += 2 * PI * f / RATE;
        double body = std::sin(phase) * std::exp(-t / 0.2);
        double click = noise() * std::exp(-t / 0.002) * 0.5;
        out[n] = std::tanh(1.6 * (body + click));
    }
    out[0] = 0;
    return Sample{"kick", quantise(out), 64, 0, 0};
}

static Sample makeSnare() {
    int len = (int)(0.34 * RATE) & ~1;
    std::vector<double> out(len);
    double phase = 0, lp = 0, prev = 0;
    for (int n = 0; n < len; n++) {
        double t = n / RATE;
        double f = 175 + 60 * std::exp(-t / 0.02);
        phase += 2 * PI * f / RATE;
        double tone = (std::sin(phase) + 0.4 * std::sin(2.3 * phase)) * std::exp(-t / 0.05);
        double white = noise();
        lp += 0.55 * (white - lp);    // tame the very top
        double hp = lp - prev * 0.85; // and the bottom
        prev = lp;
        double rattle = hp * (0.85 * std::exp(-t / 0.075) + 0.15 * std::exp(-t / 0.2));
        out[n] = std::tanh(1.4 * (0.7 * tone + 1.1 * rattle));
    }
    out[0] = 0;
    return Sample{"snare (sync 1)", quantise(out), 60, 0, 0};
}

// Cymbal-like noise: white noise mixed with six detuned square waves, high-passed.
static std::vector<double> metalNoise(int len, double decay, double metal) {
    static const double freqs[6] = {1047, 1481, 1820, 2490, 3110, 3920};
    std::vector<double> out(len);
    double p1 = 0, p2 = 0;
    for (int n = 0; n < len; n++) {
        double t = n / RATE;
        double m = 0;
        for (double f : freqs)
            m += std::sin(2 * PI * f * t) >= 0 ? 1.0 : -1.0;
        double x = (1 - metal) * noise() + metal * m / 6.0;
        double hp = x - 2 * p1 + p2; // second difference: a steep high-pass
        p2 = p1;
        p1 = x;
        out[n] = hp * std::exp(-t / decay);
    }
    out[0] = 0;
    return out;
}

static Sample makeHat() {
    std::vector<double> out = metalNoise((int)(0.09 * RATE) & ~1, 0.022, 0.35);
    return Sample{"closed hat", quantise(out), 30, 0, 0};
}

static Sample makeOpenHat() {
    std::vector<double> out = metalNoise((int)(0.45 * RATE) & ~1, 0.13, 0.4);
    return Sample{"open hat", quantise(out), 22, 0, 0};
}

static Sample makeCrash() {
    int len = (int)(1.3 * RATE) & ~1;
    std::vector<double> a = metalNoise(len, 0.45, 0.3);
    std::vector<double> b = metalNoise(len, 0.05, 0.1);
    for (int n = 0; n < len; n++)
        a[n] = a[n] * 0.8 + b[n] * 0.6;
    return Sample{"crash", quantise(a), 34, 0, 0};
}

static Sample makeTom() {
    int len = (int)(0.45 * RATE) & ~1;
    std::vector<double> out(len);
    double phase = 0;
    for (int n = 0; n < len; n++) {
        double t = n / RATE;
        double f = 105 + 70 * std::exp(-t / 0.05);
        phase += 2 * PI * f / RATE;
        out[n] =
            std::tanh(1.3 * (std::sin(phase) + 0.15 * noise() * std::exp(-t / 0.01))) * std::exp(-t / 0.16);
    }
    out[0] = 0;
    return Sample{"tom", quantise(out), 52, 0, 0};
}

// Power chord of root, fifth and octave in detuned saws, with a closing filter and a little drive.
static Sample makeStab() {
    int len = (int)(0.7 * RATE) & ~1;
    std::vector<double> out(len);
    const double root = 261.63; // C4, heard as C3 at note C-2
    const double ratios[6] = {1.0, 1.004, 1.5, 1.4965, 2.0, 0.5};
    const double gains[6] = {1.0, 0.8, 0.8, 0.6, 0.5, 0.7};
    for (int n = 1; n < len; n++) {
        double t = n / RATE;
        double cutoff = 700 + 4200 * std::exp(-t / 0.07);
        double sum = 0;
        for (int v = 0; v < 6; v++) {
            double f0 = root * ratios[v];
            for (int h = 1; f0 * h < RATE * 0.45; h++)
                sum += gains[v] / h * lowpass(f0 * h, cutoff) * std::sin(2 * PI * f0 * h * t + v);
        }
        double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.16);
        out[n] = std::tanh(0.9 * sum) * env;
    }
    return Sample{"stab (sync 0)", quantise(out), 46, 0, 0};
}

static Sample makeBass() {
    int subCycles = 0;
    int loop = loopFor(130.81 / 2, 1900, &subCycles); // C3, heard as C2 at note C-2, over a sub octave
    std::vector<Voice> voices = {{2.0 * subCycles, 1.0, false}, {(double)subCycles, 0.5, true}};
    int attack = (int)(0.12 * RATE) & ~1;
    return sustainedTone("bass", 52, voices, loop, attack, 3200, 650, 1.5, 0.0);
}

static Sample makeLead() {
    int cycles = 0;
    int loop = loopFor(523.25, 4096, &cycles); // C5, heard as C4 at note C-2
    std::vector<Voice> voices = {
        {(double)cycles, 0.8, false}, {(double)cycles + 1, 0.55, true}, {(double)cycles - 1, 0.35, false}};
    int attack = (int)(0.06 * RATE) & ~1;
    return sustainedTone("lead", 56, voices, loop, attack, 5200, 3000, 1.3, 0.004);
}

// The globe section's lead: two pulse waves, a quarter and an eighth wide, one cycle apart per loop, so the
// pair beats slowly like a pulse-width sweep; thinner and more nasal than the saw lead.
static Sample makePulseLead() {
    int cycles = 0;
    int loop = loopFor(523.25, 4096, &cycles); // C5, heard as C4 at note C-2
    std::vector<Voice> voices = {{(double)cycles, 1.0, false, 0.25}, {(double)cycles + 1, 0.7, false, 0.125}};
    int attack = (int)(0.03 * RATE) & ~1;
    return sustainedTone("pulse lead", 50, voices, loop, attack, 5000, 2400, 1.4, 0.002);
}

// A held triad in detuned saws: root, third (just minor 6:5 or major 5:4) and fifth, plus a sub octave.
static Sample makePad(bool minor) {
    const int base = 100;                                   // cycles of the root per loop
    int loop = (int)std::lround(base * RATE / 261.63) & ~1; // C4, heard as C3 at note C-2
    int third = minor ? 120 : 125;
    std::vector<Voice> voices = {{100, 1.0, false},
                                 {101, 0.8, false},
                                 {(double)third, 0.75, false},
                                 {(double)third + 1, 0.6, false},
                                 {150, 0.7, false},
                                 {149, 0.55, false},
                                 {50, 0.6, false}};
    int attack = (int)(0.3 * RATE) & ~1;
    return sustainedTone(minor ? "pad minor" : "pad major", 38, voices, loop, attack, 2200, 1500, 0.9, 0.25);
}

// Tubular bell: inharmonic partials, each with its own decay.
static Sample makeBell() {
    int len = (int)(2.2 * RATE) & ~1;
    std::vector<double> out(len);
    const double f0 = 523.25; // C5, heard as C4 at note C-2
    const double ratios[7] = {0.5, 1.0, 1.19, 1.56, 2.0, 2.74, 3.76};
    const double gains[7] = {0.5, 1.0, 0.5, 0.35, 0.45, 0.3, 0.2};
    const double decays[7] = {1.6, 1.2, 0.9, 0.6, 0.5, 0.3, 0.18};
    for (int n = 1; n < len; n++) {
        double t = n / RATE;
        double sum = 0;
        for (int p = 0; p < 7; p++)
            sum += gains[p] * std::exp(-t / decays[p]) * std::sin(2 * PI * f0 * ratios[p] * t);
        out[n] = sum * std::min(1.0, t / 0.002);
    }
    return Sample{"bell", quantise(out), 44, 0, 0};
}

// ---------------------------------------------------------------------------------------------------------
// Composition helpers

static std::vector<Pattern> song(ORDERS);

// Note index for a MIDI pitch on a given sample.
static int noteFor(int sample, int midi) {
    int index = midi - noteBase(sample) + 12;
    if (index < 0 || index >= 36) {
        fprintf(stderr, "makemusic: pitch %d out of range for sample %d\n", midi, sample);
        exit(1);
    }
    return index;
}

// Strikes a sample; volume < 0 keeps the sample's own volume.
static void hit(int order, int row, int ch, int sample, int midi, int volume = -1) {
    assert(row >= 0 && row < ROWS);
    Cell& c = song[order].cell[row][ch];
    c.note = sample == S_KICK || sample == S_SNARE || sample == S_HAT || sample == S_OPENHAT ||
                     sample == S_CRASH || sample == S_TOM
                 ? 24 + (midi - 60)
                 : noteFor(sample, midi);
    c.sample = sample;
    if (volume >= 0) {
        assert(c.effect == 0 && c.param == 0);
        c.effect = 0xC;
        c.param = std::min(64, volume);
    }
}

static void effect(int order, int row, int ch, int fx, int param) {
    Cell& c = song[order].cell[row][ch];
    assert(c.effect == 0 && c.param == 0);
    c.effect = fx;
    c.param = param;
}

static bool empty(int order, int row, int ch) {
    const Cell& c = song[order].cell[row][ch];
    return c.note < 0 && c.sample == 0 && c.effect == 0 && c.param == 0;
}

// Sets speed or tempo on whichever channel has a free effect slot on that row.
static void setTempo(int order, int row, int value) {
    for (int ch = 0; ch < CHANNELS; ch++) {
        Cell& c = song[order].cell[row][ch];
        if (c.effect == 0 && c.param == 0) {
            c.effect = 0xF;
            c.param = value;
            return;
        }
    }
    fprintf(stderr, "makemusic: no free effect slot for tempo at order %d row %d\n", order, row);
    exit(1);
}

// MIDI number from a name such as "D5", "Bb4" or "C#5".
static int pitch(const std::string& name) {
    static const int offsets[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int p = offsets[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        p++;
        i++;
    } else if (name[i] == 'b') {
        p--;
        i++;
    }
    int octave = name[i] - '0';
    return 12 * (octave + 1) + p;
}

struct Note {
    int row;    // row within the pattern
    int midi;   // -1 for a rest
    int length; // rows
};

// Parses a phrase of "NAME:SIXTEENTHS" tokens ("r" is a rest) starting at a row; one sixteenth is two rows.
static std::vector<Note> phrase(const std::string& text, int startRow) {
    std::vector<Note> notes;
    int row = startRow;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string token = text.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty())
            continue;
        size_t colon = token.find(':');
        std::string name = token.substr(0, colon);
        int length = 2 * std::atoi(token.c_str() + colon + 1);
        notes.push_back({row, name == "r" ? -1 : pitch(name), length});
        row += length;
    }
    return notes;
}

// Plays a phrase on the lead channel: long notes get a delayed vibrato.
static void playLead(int order, const std::vector<Note>& notes, int volume, int ch = CH_LEAD,
                     int sample = S_LEAD) {
    for (const Note& n : notes) {
        if (n.row >= ROWS)
            continue;
        if (n.midi < 0) {
            effect(order, n.row, ch, 0xC, 0);
            continue;
        }
        hit(order, n.row, ch, sample, n.midi, volume);
        for (int r = n.row + 6; r < n.row + n.length && r < ROWS; r++)
            effect(order, r, ch, 0x4, 0x52);
    }
}

// Chords: root as MIDI number in octave 3 (pads and stabs sound there, bass an octave lower).
struct Chord {
    int root;
    bool minor;
};
static const Chord Dm = {50, true}, Bb = {46, false}, Gm = {43, true}, A = {45, false}, C = {48, false},
                   Eb = {51, false};

// The power-chord stab on its four rows: the first two take the pattern's first chord, the last two its
// second.
static void stabs(int order, Chord first, Chord second, int volume) {
    hit(order, 8, CH_STAB, S_STAB, first.root, volume);
    hit(order, 20, CH_STAB, S_STAB, first.root, volume);
    hit(order, 40, CH_STAB, S_STAB, second.root, volume);
    hit(order, 52, CH_STAB, S_STAB, second.root, volume);
}

// Off-beat open hats on the stab channel between the stabs; skips the first when a crash rings from row 0.
static void openHats(int order, bool afterCrash, int volume = -1) {
    const int rows[6] = {4, 12, 28, 36, 44, 60};
    for (int r : rows)
        if (!(afterCrash && r == 4) && empty(order, r, CH_STAB))
            hit(order, r, CH_STAB, S_OPENHAT, 60, volume);
}

static void crash(int order) {
    hit(order, 0, CH_STAB, S_CRASH, 60);
}

static void pads(int order, Chord first, Chord second, int volume, int ch = CH_LEAD) {
    hit(order, 0, ch, first.minor ? S_PADMINOR : S_PADMAJOR, first.root, volume);
    hit(order, 32, ch, second.minor ? S_PADMINOR : S_PADMAJOR, second.root, volume);
}

// Bass figures for one bar (32 rows) starting at 'bar' (0 or 32), on the chord's root an octave down.
static void bassQuarters(int order, int bar, Chord c, int volume) {
    for (int r = 0; r < 32; r += 8)
        hit(order, bar + r, CH_BASS, S_BASS, c.root - 12, volume);
}

static void bassEighths(int order, int bar, Chord c, int volume) {
    for (int r = 0; r < 32; r += 4)
        hit(order, bar + r, CH_BASS, S_BASS, c.root - 12 + (r == 12 || r == 28 ? 12 : 0), volume);
}

static void bassDrive(int order, int bar, Chord c, int volume = -1) {
    const int offsets[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    for (int i = 0; i < 8; i++)
        hit(order, bar + 4 * i, CH_BASS, S_BASS, c.root - 12 + offsets[i], volume);
}

// 'volume' is that of the beat; the two pick-ups after it are a little softer.
static void bassGallop(int order, int bar, Chord c, int volume) {
    for (int beat = 0; beat < 32; beat += 8) {
        hit(order, bar + beat, CH_BASS, S_BASS, c.root - 12 + (beat == 16 ? 12 : 0), volume);
        hit(order, bar + beat + 4, CH_BASS, S_BASS, c.root - 12, volume - 8);
        hit(order, bar + beat + 6, CH_BASS, S_BASS, c.root - 12, volume - 4);
    }
}

// Drum figures for one bar on the drum channel. The snare only ever lands on rows 8 and 24 of a bar.
static void drumsFourFloor(int order, int bar, bool hats, int kick) {
    for (int r = 0; r < 32; r += 8) {
        hit(order, bar + r, CH_DRUMS, S_KICK, 60, kick);
        if (hats)
            hit(order, bar + r + 4, CH_DRUMS, S_HAT, 60);
    }
}

static void drumsMain(int order, int bar) {
    hit(order, bar + 0, CH_DRUMS, S_KICK, 60);
    hit(order, bar + 4, CH_DRUMS, S_HAT, 60);
    hit(order, bar + 6, CH_DRUMS, S_HAT, 60, 18);
    hit(order, bar + 8, CH_DRUMS, S_SNARE, 60);
    hit(order, bar + 12, CH_DRUMS, S_HAT, 60);
    hit(order, bar + 14, CH_DRUMS, S_KICK, 60, 50);
    hit(order, bar + 16, CH_DRUMS, S_KICK, 60);
    hit(order, bar + 20, CH_DRUMS, S_HAT, 60);
    hit(order, bar + 22, CH_DRUMS, S_KICK, 60, 54);
    hit(order, bar + 24, CH_DRUMS, S_SNARE, 60);
    hit(order, bar + 28, CH_DRUMS, S_HAT, 60);
    hit(order, bar + 30, CH_DRUMS, S_HAT, 60, 18);
}

// The breakdown's drums for a whole order: no kick but on the first downbeat, a soft snare on its sync rows
// and a soft hat after each, so the beat is still felt under the pads.
static void drumsBreakdown(int order, bool downbeat) {
    if (downbeat)
        hit(order, 0, CH_DRUMS, S_KICK, 60);
    for (int r = 8; r < ROWS; r += 16)
        hit(order, r, CH_DRUMS, S_SNARE, 60, 18);
    for (int r = 12; r < ROWS; r += 16)
        hit(order, r, CH_DRUMS, S_HAT, 60, 12);
}

// The climb back out of the breakdown: the drums of the last bar give way to kicks in sixteenths that grow
// louder on both sides of the snare on row 56.
static void riseOut(int order) {
    for (int r = 48; r < ROWS; r++)
        song[order].cell[r][CH_DRUMS] = Cell{-1, 0, 0, 0};
    for (int r = 48; r < ROWS; r += 2)
        if (r == 56)
            hit(order, r, CH_DRUMS, S_SNARE, 60, 44);
        else
            hit(order, r, CH_DRUMS, S_KICK, 60, 26 + (r - 48) * 2);
}

// Drums while the solo climbs: the solo's figure with its kicks held back.
static void drumsClimb(int order, int bar) {
    hit(order, bar + 0, CH_DRUMS, S_KICK, 60, 46);
    hit(order, bar + 2, CH_DRUMS, S_HAT, 60, 14);
    hit(order, bar + 6, CH_DRUMS, S_HAT, 60, 18);
    hit(order, bar + 8, CH_DRUMS, S_SNARE, 60, 46);
    hit(order, bar + 12, CH_DRUMS, S_HAT, 60, 22);
    hit(order, bar + 14, CH_DRUMS, S_HAT, 60, 16);
    hit(order, bar + 16, CH_DRUMS, S_KICK, 60, 46);
    hit(order, bar + 18, CH_DRUMS, S_HAT, 60, 14);
    hit(order, bar + 22, CH_DRUMS, S_HAT, 60, 18);
    hit(order, bar + 24, CH_DRUMS, S_SNARE, 60, 46);
    hit(order, bar + 28, CH_DRUMS, S_HAT, 60, 22);
    hit(order, bar + 30, CH_DRUMS, S_KICK, 60, 40);
}

// Slides a channel's volume down from 'volume' to silence within rows [from, to), sooner when the whole
// step per tick overshoots: ProTracker slides on the five ticks after the first of each row at speed 6.
static void fadeOut(int order, int ch, int from, int to, int volume) {
    int ticks = (to - from) * 5;
    int step = std::min(15, (volume + ticks - 1) / ticks);
    for (int r = from; r < to; r++)
        effect(order, r, ch, 0xA, step);
}

// A tom fill around the snare on row 56 that closes a section.
static void fill(int order) {
    for (int r = 48; r < ROWS; r++)
        song[order].cell[r][CH_DRUMS] = Cell{-1, 0, 0, 0};
    hit(order, 48, CH_DRUMS, S_KICK, 60);
    hit(order, 50, CH_DRUMS, S_TOM, 67, 44);
    hit(order, 52, CH_DRUMS, S_TOM, 64, 50);
    hit(order, 54, CH_DRUMS, S_TOM, 60, 56);
    hit(order, 56, CH_DRUMS, S_SNARE, 60);
    hit(order, 58, CH_DRUMS, S_TOM, 57, 60);
    hit(order, 60, CH_DRUMS, S_TOM, 55, 62);
    hit(order, 62, CH_DRUMS, S_TOM, 52, 64);
}

// Quiet copies of the lead three rows late on the stab channel, wherever that channel is free.
static void echo(int order, const std::vector<Note>& notes, int volume) {
    for (const Note& n : notes) {
        int r = n.row + 3;
        if (n.midi < 0 || r >= ROWS)
            continue;
        bool free = true;
        for (int k = r; k < std::min(ROWS, r + 2); k++)
            free = free && empty(order, k, CH_STAB);
        if (free)
            hit(order, r, CH_STAB, S_LEAD, n.midi, volume);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The song

// Theme, its variation, the bridge and the solo: one string per bar of 16 sixteenths.
static const char* THEME[4] = {
    "D5:3 A4:1 D5:2 F5:2 E5:3 D5:1 C5:2 A4:2", "Bb4:3 D5:1 F5:2 Bb5:2 A5:4 F5:2 D5:2",
    "G5:3 F5:1 E5:2 D5:2 Bb4:3 D5:1 G5:2 F5:2", "E5:4 C#5:2 A4:2 E5:2 G5:2 F5:2 E5:2"};
static const char* THEME2[4] = {"D5:3 A4:1 D5:2 F5:2 A5:3 G5:1 F5:2 E5:2",
                                "F5:3 D5:1 Bb4:2 D5:2 F5:4 Bb5:2 A5:2", "Bb5:3 A5:1 G5:2 F5:2 G5:4 D5:4",
                                "C#5:2 E5:2 A5:4 G5:2 F5:2 E5:2 C#5:2"};
static const char* BRIDGE[4] = {"F5:6 D5:2 Bb4:4 D5:4", "E5:6 C5:2 G4:4 C5:4", "F5:4 E5:2 F5:2 A5:6 G5:2",
                                "E5:8 C#5:4 A4:2 C#5:2"};
static const char* RUNS[4] = {
    "G4:1 Bb4:1 D5:1 G5:1 Bb5:1 G5:1 D5:1 Bb4:1 G4:1 Bb4:1 D5:1 G5:1 Bb5:1 A5:1 G5:1 D5:1",
    "Eb5:1 G5:1 Bb5:1 G5:1 Eb5:1 Bb4:1 G4:1 Bb4:1 Eb5:1 G5:1 Bb5:1 G5:1 Eb5:1 D5:1 Eb5:1 G5:1",
    "F5:1 Bb5:1 F5:1 D5:1 Bb4:1 D5:1 F5:1 Bb5:1 A5:1 F5:1 D5:1 Bb4:1 F4:1 Bb4:1 D5:1 F5:1",
    "E5:1 A5:1 E5:1 C#5:1 A4:1 C#5:1 E5:1 A5:1 G5:1 E5:1 C#5:1 A4:1 E4:1 A4:1 C#5:1 E5:1"};
static const char* SOAR[4] = {"D5:4 G5:8 A5:2 Bb5:2", "G5:8 F5:4 Eb5:4", "D5:4 F5:4 Bb5:6 A5:2",
                              "A5:8 G5:2 F5:2 E5:2 C#5:2"};

// Two bars of a melody table into one pattern.
static std::vector<Note> bars(const char* const* table, int first) {
    std::vector<Note> a = phrase(table[first], 0);
    std::vector<Note> b = phrase(table[first + 1], 32);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The same notes some semitones higher or lower.
static std::vector<Note> transpose(std::vector<Note> notes, int semitones) {
    for (Note& n : notes)
        if (n.midi >= 0)
            n.midi += semitones;
    return notes;
}

static void compose() {
    for (Pattern& p : song)
        for (auto& row : p.cell)
            for (Cell& c : row)
                c = Cell{-1, 0, 0, 0};

    // Intro, orders 0-5: 60 ms rows (speed 6, tempo 250), so the snare arrives with the scene change at 23 s.
    const Chord intro[6][2] = {{Dm, Bb}, {Gm, A}, {Dm, Bb}, {Gm, A}, {Dm, Bb}, {Gm, A}};
    const char* bellNotes[4] = {"D5", "F5", "D5", "E5"};
    for (int o = 0; o < 6; o++) {
        Chord c1 = intro[o][0], c2 = intro[o][1];
        stabs(o, c1, c2, o < 2 ? 30 : 40);
        if (o < 4)
            pads(o, c1, c2, o < 2 ? 40 : 32);
        if (o < 2) {
            // Tolling bells where the bass will come in.
            for (int bar = 0; bar < 2; bar++) {
                int note = pitch(bellNotes[(o * 2 + bar) % 4]);
                hit(o, bar * 32, CH_BASS, S_BELL, note, 46);
                hit(o, bar * 32 + 16, CH_BASS, S_BELL, note - 12, 26);
            }
        } else if (o < 4) {
            bassQuarters(o, 0, c1, 40);
            bassQuarters(o, 32, c2, 40);
        } else {
            bassEighths(o, 0, c1, 38);
            bassEighths(o, 32, c2, 38);
        }
        if (o == 1) {
            for (int r = 4; r < ROWS; r += 8)
                hit(o, r, CH_DRUMS, S_HAT, 60, 14 + r / 4);
        } else if (o >= 2) {
            // Held back, so the full beat at 23 s lands as a lift.
            drumsFourFloor(o, 0, true, o < 4 ? 36 : 40);
            drumsFourFloor(o, 32, true, o < 4 ? 36 : 40);
        }
        if (o >= 4) {
            // The theme heard first, softly, over the building beat.
            playLead(o, bars(THEME, o == 4 ? 0 : 2), 30);
            openHats(o, false, 14);
        }
    }
    // Build-up into the drop: kicks in sixteenths, louder and louder.
    for (int r = 48; r < ROWS; r++)
        song[5].cell[r][CH_DRUMS] = Cell{-1, 0, 0, 0};
    for (int r = 48; r < ROWS; r += 2)
        hit(5, r, CH_DRUMS, S_KICK, 60, 30 + (r - 48) * 2);

    // Main theme, orders 6-11: 62.5 ms rows (tempo 240).
    const Chord mainChords[6][2] = {{Dm, Bb}, {Gm, A}, {Dm, Bb}, {Gm, A}, {Bb, C}, {Dm, A}};
    for (int o = 6; o < 12; o++) {
        Chord c1 = mainChords[o - 6][0], c2 = mainChords[o - 6][1];
        bool crashed = o == 6 || o == 8 || o == 10;
        if (crashed)
            crash(o);
        stabs(o, c1, c2, 48);
        openHats(o, crashed);
        drumsMain(o, 0);
        drumsMain(o, 32);
        bassDrive(o, 0, c1);
        bassDrive(o, 32, c2);
        const char* const* melody = o < 8 ? THEME : o < 10 ? THEME2 : BRIDGE;
        playLead(o, bars(melody, (o % 2) * 2), -1);
    }
    setTempo(6, 0, 240);
    fill(11);

    // Globe section, orders 12-15, with its own lead voice, the pulse lead. Orders 12-13 break down to pads,
    // bells, a soft snare and arpeggio runs; orders 14-15 climb back with the galloping bass and the soaring
    // line, held below the full beat that returns at 63 s.
    const Chord soloChords[4][2] = {{Gm, Eb}, {Bb, A}, {Gm, Eb}, {Bb, A}};
    const char* breakdownBells[2][2] = {{"D5", "Bb4"}, {"F5", "E5"}};
    for (int o = 12; o < 16; o++) {
        Chord c1 = soloChords[o - 12][0], c2 = soloChords[o - 12][1];
        if (o == 12 || o == 14)
            crash(o);
        if (o < 14) {
            stabs(o, c1, c2, 30);
            drumsBreakdown(o, o == 12);
            pads(o, c1, c2, 42, CH_BASS);
            hit(o, 24, CH_STAB, S_BELL, pitch(breakdownBells[o - 12][0]), 28);
            hit(o, 56, CH_STAB, S_BELL, pitch(breakdownBells[o - 12][1]), 28);
            // An octave down: the runs murmur under the bells instead of leading.
            playLead(o, transpose(bars(RUNS, (o % 2) * 2), -12), 40, CH_LEAD, S_PULSE);
        } else {
            stabs(o, c1, c2, 42);
            openHats(o, o == 14, 16);
            drumsClimb(o, 0);
            drumsClimb(o, 32);
            bassGallop(o, 0, c1, 44);
            bassGallop(o, 32, c2, 44);
            playLead(o, bars(SOAR, (o % 2) * 2), 46, CH_LEAD, S_PULSE);
        }
    }
    riseOut(13);
    fill(15);

    // Reprise, orders 16-18: the theme with echoes instead of open hats, the lead and stabs pushed up a
    // little, so the return of the full beat at 63 s lifts out of the globe section.
    const Chord outroChords[3][2] = {{Dm, Bb}, {Gm, A}, {Gm, A}};
    for (int o = 16; o < 19; o++) {
        Chord c1 = outroChords[o - 16][0], c2 = outroChords[o - 16][1];
        if (o == 16)
            crash(o);
        stabs(o, c1, c2, 52);
        drumsMain(o, 0);
        drumsMain(o, 32);
        bassDrive(o, 0, c1, 60);
        bassDrive(o, 32, c2, 60);
        std::vector<Note> melody = o == 18 ? bars(THEME2, 2) : bars(THEME, (o % 2) * 2);
        playLead(o, melody, 64);
        echo(o, melody, 22);
    }
    fill(18);

    // Ending, order 19: D minor, B flat, A, D, slowing down to a final chord that dies away before 82 s.
    const int o = 19;
    crash(o);
    hit(o, 0, CH_DRUMS, S_KICK, 60);
    hit(o, 0, CH_BASS, S_BASS, Dm.root - 12);
    playLead(o, phrase("D5:6", 0), -1);
    hit(o, 8, CH_STAB, S_STAB, Dm.root, 50);
    hit(o, 12, CH_DRUMS, S_SNARE, 60);
    hit(o, 12, CH_BASS, S_BASS, Bb.root - 12);
    playLead(o, phrase("F5:2 D5:4", 12), -1);
    hit(o, 20, CH_STAB, S_STAB, Bb.root, 50);
    hit(o, 24, CH_DRUMS, S_SNARE, 60);
    hit(o, 24, CH_BASS, S_BASS, A.root - 12);
    playLead(o, phrase("E5:8", 24), -1);
    hit(o, 32, CH_DRUMS, S_KICK, 60, 40);
    hit(o, 36, CH_DRUMS, S_KICK, 60, 48);
    hit(o, 40, CH_STAB, S_STAB, A.root, 54);
    playLead(o, phrase("C#5:6", 40), -1);
    hit(o, 44, CH_DRUMS, S_SNARE, 60);
    hit(o, 44, CH_BASS, S_BASS, A.root - 12);
    hit(o, 52, CH_STAB, S_STAB, Dm.root, 58);
    hit(o, 52, CH_DRUMS, S_KICK, 60);
    hit(o, 52, CH_BASS, S_BASS, Dm.root - 12, 60);
    hit(o, 52, CH_LEAD, S_PADMINOR, Dm.root + 12, 44);
    hit(o, 56, CH_STAB, S_BELL, pitch("D5"), 40);
    // Everything that still sounds fades to silence by row 62 (81.6 s), so the song ends on a decay, not a
    // cut.
    fadeOut(o, CH_BASS, 56, 62, 60);
    fadeOut(o, CH_LEAD, 53, 62, 44);
    fadeOut(o, CH_STAB, 57, 62, 40);
    setTempo(0, 0, 6);
    setTempo(0, 0, 250);
    setTempo(o, 12, 200);
    setTempo(o, 24, 160);
    setTempo(o, 44, 120);
    setTempo(o, 52, 74);
}

// ---------------------------------------------------------------------------------------------------------
// Module writer

static void put16(std::vector<uint8_t>& out, int v) {
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

static std::vector<uint8_t> writeModule(const std::vector<Sample>& samples) {
    std::vector<uint8_t> out;
    const char title[20] = "TRUMBLEX";
    out.insert(out.end(), title, title + 20);
    for (int s = 0; s < SAMPLE_SLOTS; s++) {
        char name[22] = {0};
        Sample empty{"", {}, 0, 0, 0};
        const Sample& smp = s < (int)samples.size() ? samples[s] : empty;
        snprintf(name, sizeof name, "%s", smp.name);
        out.insert(out.end(), name, name + 22);
        assert(smp.data.size() % 2 == 0 && smp.data.size() < 131072);
        put16(out, (int)smp.data.size() / 2);
        out.push_back(0); // finetune
        out.push_back((uint8_t)smp.volume);
        if (smp.loopLength > 0) {
            assert(smp.loopStart % 2 == 0 && smp.loopLength % 2 == 0);
            assert(smp.loopStart + smp.loopLength <= (int)smp.data.size());
            put16(out, smp.loopStart / 2);
            put16(out, smp.loopLength / 2);
        } else {
            put16(out, 0);
            put16(out, 1);
        }
    }
    out.push_back(ORDERS);
    out.push_back(127);
    for (int i = 0; i < 128; i++)
        out.push_back(i < ORDERS ? (uint8_t)i : 0);
    out.insert(out.end(), {'M', '.', 'K', '.'});
    for (const Pattern& p : song)
        for (int r = 0; r < ROWS; r++)
            for (int ch = 0; ch < CHANNELS; ch++) {
                const Cell& c = p.cell[r][ch];
                int period = c.note >= 0 ? PERIODS[c.note] : 0;
                out.push_back((uint8_t)((c.sample & 0xF0) | (period >> 8)));
                out.push_back((uint8_t)(period & 0xFF));
                out.push_back((uint8_t)(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
                out.push_back((uint8_t)c.param);
            }
    for (const Sample& s : samples)
        for (int8_t v : s.data)
            out.push_back((uint8_t)v);
    return out;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: makemusic OUTPUT.mod\n");
        return 2;
    }
    std::vector<Sample> samples(SAMPLE_COUNT);
    samples[S_STAB - 1] = makeStab();
    samples[S_SNARE - 1] = makeSnare();
    samples[S_KICK - 1] = makeKick();
    samples[S_HAT - 1] = makeHat();
    samples[S_OPENHAT - 1] = makeOpenHat();
    samples[S_CRASH - 1] = makeCrash();
    samples[S_TOM - 1] = makeTom();
    samples[S_BASS - 1] = makeBass();
    samples[S_LEAD - 1] = makeLead();
    samples[S_PADMINOR - 1] = makePad(true);
    samples[S_PADMAJOR - 1] = makePad(false);
    samples[S_BELL - 1] = makeBell();
    samples[S_PULSE - 1] = makePulseLead();
    compose();
    std::vector<uint8_t> module = writeModule(samples);
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(module.data(), 1, module.size(), f) != module.size() || fclose(f) != 0) {
        fprintf(stderr, "makemusic: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
