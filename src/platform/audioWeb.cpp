// The page's sound output and clock (web build only). The program runs on the page's main thread,
// which a busy machine or a slow frame holds up for long stretches, so the sound is mixed seconds
// ahead, in chunks played by Web Audio buffer sources started back to back at exact context times:
// the browser's audio thread plays them whatever the main thread does. The clock is the output
// frame being heard, read from the context's time through that schedule, so the show follows its
// music. Depends on the page's Web Audio and on the caller's mixer.
#ifdef __EMSCRIPTEN__
#include "platform/audioWeb.h"

#include <emscripten.h>
#include <stdlib.h>

// Seconds of sound in one chunk (one buffer source): large, so a chunk rarely ends unplanned.
static const double CHUNK_SECONDS = 0.5;
// Seconds scheduled ahead of the context's time: longer than the worst stall of a loaded page.
static const double AHEAD_SECONDS = 4.0;
// Below this many seconds scheduled, a pump mixes however many chunks it takes to get there.
static const double LOW_WATER_SECONDS = 1.0;
// A first chunk (or one after the schedule ran dry) starts this many seconds after it is made.
static const double LEAD_SECONDS = 0.2;
// A chunk started with less than this many seconds to spare would start late: the schedule is
// begun again instead (a gap in the music, which the clock waits through).
static const double MIN_LEAD_SECONDS = 0.02;
// Sound scheduled less than this many seconds ahead is kept when a change cuts the schedule: the
// change is heard that much later, and the new chunk is started before its time.
static const double CUT_MARGIN_SECONDS = 0.1;
// Milliseconds between the page's own pumps, which keep the sound going between frames.
static const int PUMP_INTERVAL_MS = 100;
// Chunk records kept for the page's tests (a chunk a half second: more than an hour).
static const int LOG_LIMIT = 10000;
static const int MIN_RATE = 8000, MAX_RATE = 192000; // frames per second the output takes

static struct {
    bool open;         // true between a successful open and close
    int rate;          // output frames per second
    int chunkFrames;   // frames in one chunk
    float* left;       // one chunk's mix, left channel (chunkFrames floats)
    float* right;      // and right
    WebAudioMix mix;   // the mixer that fills them
    void* user;        // handed to the mixer
    bool clockStarted; // the clock has been read once
    double clock;      // the clock's value at its last reading (s)
    double clockNow;   // the system's time at that reading (ms)
    double clockHeard; // the output frame heard at that reading, -1 when the output did not play
} output;

// ---- the page's side

// Creates the page's sound state on first use (one AudioContext for the page's life, since a page
// may make only a few) and opens the output; 0 when the page has no Web Audio. The state is
// Module.plovnikAudio; its log holds one record per chunk started, for the tests:
// [start (context s), first frame, frames, song time of the first frame (s, -1 none),
//  context time when it was started, time it was due (-1: it begins the schedule), stopped at (-1: not)].
EM_JS(int, startOutput,
      (int rate, float* left, float* right, int chunkFrames, double ahead, double lowWater, double lead,
       double minLead, double cutMargin, int interval, int logLimit),
      {
          var a = Module['plovnikAudio'];
          if (!a) {
              var Context = typeof AudioContext != 'undefined'         ? AudioContext
                            : typeof webkitAudioContext != 'undefined' ? webkitAudioContext
                                                                       : null;
              if (!Context)
                  return 0;
              var context;
              try {
                  context = new Context({sampleRate : rate});
              } catch (e) {
                  try {
                      context = new Context();
                  } catch (e2) {
                      return 0;
                  }
              }
              a = Module['plovnikAudio'] = {
                  context : context,
                  log : [],
                  chunks : [],     // chunks not yet heard to their end: start, frame, end, source, record
                  nextFrame : 0,   // output frame of the next chunk
                  anchorTime : -1, // context time of anchorFrame's start; -1: nothing scheduled
                  anchorFrame : 0, // the frame the schedule began with; later chunks follow it exactly
                  heard : 0,       // the output frame heard at the last reading (never goes back)
                  open : false,
                  timer : 0
              };
              // The context time of the sample being heard now: the context's time less the
              // output's latency. (The output timestamp, moved on to now, ran up to a latency ahead
              // of it on a loaded machine, where the browser refreshes the stamp late.)
              a.heardTime = function() {
                  var c = a.context;
                  a.readTime = c.currentTime;
                  a.readLatency = typeof c.outputLatency == 'number' ? c.outputLatency : c.baseLatency || 0;
                  return a.readTime - a.readLatency;
              };
              // The output frame being heard: inside a chunk, its first frame plus the time since
              // it started; between chunks (the schedule ran dry) or before the first, it holds.
              a.heardFrame = function() {
                  var t = a.heardTime(), f = a.heard, chunks = a.chunks;
                  for (var i = chunks.length - 1; i >= 0; i--) {
                      if (chunks[i].start <= t) {
                          f = chunks[i].frame + (Math.min(t, chunks[i].end) - chunks[i].start) * a.rate;
                          break;
                      }
                  }
                  while (chunks.length > 1 && chunks[0].end < t - 1)
                      chunks.shift();
                  a.heard = Math.max(a.heard, f);
                  return a.heard;
              };
              // Mixes and starts chunks until `ahead` seconds are scheduled, at most `most` of them
              // unless fewer than `lowWater` seconds are; begins a schedule only when `begin`.
              a.pump = function(most, begin) {
                  var c = a.context, rate = a.rate, n = a.chunkFrames;
                  if (!a.open || c.state != 'running')
                      return;
                  for (var made = 0;; made++) {
                      var now = c.currentTime;
                      var due = a.anchorTime < 0 ? -1 : a.anchorTime + (a.nextFrame - a.anchorFrame) / rate;
                      if (due < 0 && !begin)
                          return;
                      var start = due;
                      if (due < now + a.minLead) {
                          a.anchorTime = start = now + a.lead;
                          a.anchorFrame = a.nextFrame;
                      }
                      if (start - now >= a.ahead || (made >= most && start - now >= a.lowWater))
                          return;
                      var song = _webAudioRender(a.nextFrame, n);
                      var buffer = c.createBuffer(2, n, rate);
                      buffer.copyToChannel(HEAPF32.subarray(a.left >> 2, (a.left >> 2) + n), 0);
                      buffer.copyToChannel(HEAPF32.subarray(a.right >> 2, (a.right >> 2) + n), 1);
                      var source = c.createBufferSource();
                      source.buffer = buffer;
                      source.connect(c.destination);
                      var startedAt = c.currentTime;
                      source.start(start);
                      var record = [ start, a.nextFrame, n, song, startedAt, due, -1 ];
                      if (a.log.length < a.logLimit)
                          a.log.push(record);
                      a.chunks.push({
                          start : start,
                          frame : a.nextFrame,
                          end : start + n / rate,
                          source : source,
                          record : record
                      });
                      a.nextFrame += n;
                  }
              };
              // Stops what is scheduled from the first frame at least cutMargin seconds ahead;
              // returns that frame, from which the schedule goes on.
              a.cut = function() {
                  if (!a.open || a.anchorTime < 0)
                      return a.nextFrame;
                  var rate = a.rate, at = a.context.currentTime + a.cutMargin;
                  if (a.anchorTime + (a.nextFrame - a.anchorFrame) / rate <= at)
                      return a.nextFrame;
                  var frame = a.anchorFrame + (at > a.anchorTime ? Math.ceil((at - a.anchorTime) * rate) : 0);
                  var time = a.anchorTime + (frame - a.anchorFrame) / rate;
                  for (var i = a.chunks.length - 1; i >= 0; i--) {
                      var chunk = a.chunks[i];
                      if (chunk.end <= time)
                          break;
                      if (chunk.start >= time) {
                          chunk.source.stop(); // before its start: it never plays
                          chunk.record[6] = chunk.start;
                          a.chunks.splice(i, 1);
                      } else {
                          chunk.source.stop(time);
                          chunk.end = chunk.record[6] = time;
                      }
                  }
                  a.nextFrame = frame;
                  return frame;
              };
              a.close = function() {
                  var now = a.context.currentTime;
                  a.chunks.forEach(function(chunk) {
                      chunk.source.stop();
                      if (chunk.end > now)
                          chunk.record[6] = Math.max(chunk.start, now);
                  });
                  a.chunks = [];
                  a.open = false;
                  a.anchorTime = -1;
                  clearInterval(a.timer);
              };
          }
          a.rate = rate;
          a.left = left;
          a.right = right;
          a.chunkFrames = chunkFrames;
          a.ahead = ahead;
          a.lowWater = lowWater;
          a.lead = lead;
          a.minLead = minLead;
          a.cutMargin = cutMargin;
          a.logLimit = logLimit;
          a.chunks = [];
          a.anchorTime = -1;
          a.heard = a.nextFrame;
          a.open = true;
          if (a.context.state != 'running' && a.context.resume)
              a.context.resume().catch(function(){});
          // The first chunk is begun from the event loop, after the program has set its song up
          // (played it, moved it to its start) and let the page run: no start-up change cuts into
          // sound already scheduled.
          a.timer = setInterval(
              function() {
                  if (ABORT)
                      a.close();
                  else
                      a.pump(2, true);
              },
              interval);
          return 1;
      });

EM_JS(void, stopOutput, (), {
    if (Module['plovnikAudio'] && Module['plovnikAudio'].open)
        Module['plovnikAudio'].close();
});

// The heard frame, or -1 when the output does not play. The clock's readings are kept for the
// tests in Module.plovnikClockRead: [context time, output latency (s), heard frame].
EM_JS(double, heardFrame, (int forClock), {
    var a = Module['plovnikAudio'];
    if (!a || !a.open || a.context.state != 'running') {
        if (forClock)
            Module['plovnikClockRead'] = null;
        return -1;
    }
    var frame = a.heardFrame();
    if (forClock)
        Module['plovnikClockRead'] = [ a.readTime, a.readLatency, frame ];
    return frame;
});

EM_JS(double, cutOutput, (), { return Module['plovnikAudio'] ? Module['plovnikAudio'].cut() : 0; });

EM_JS(void, pumpOutput, (int chunks), {
    if (Module['plovnikAudio'])
        Module['plovnikAudio'].pump(chunks, false);
});

// Called by the page for every chunk it schedules: mixes it into the output's buffers.
extern "C" EMSCRIPTEN_KEEPALIVE double webAudioRender(double frame, int frames) {
    if (!output.open || frames < 0 || frames > output.chunkFrames)
        return -1.0;
    return output.mix(output.user, frame, output.left, output.right, frames);
}

// ---- output

bool webAudioOpen(int rate, WebAudioMix mix, void* user) {
    if (output.open || !mix || rate < MIN_RATE || rate > MAX_RATE)
        return false;
    int frames = (int)(rate * CHUNK_SECONDS);
    float* left = (float*)calloc((size_t)frames, sizeof(float));
    float* right = (float*)calloc((size_t)frames, sizeof(float));
    if (!left || !right ||
        !startOutput(rate, left, right, frames, AHEAD_SECONDS, LOW_WATER_SECONDS, LEAD_SECONDS,
                     MIN_LEAD_SECONDS, CUT_MARGIN_SECONDS, PUMP_INTERVAL_MS, LOG_LIMIT)) {
        free(left);
        free(right);
        return false;
    }
    output.rate = rate;
    output.chunkFrames = frames;
    output.left = left;
    output.right = right;
    output.mix = mix;
    output.user = user;
    output.open = true;
    output.clockHeard = -1.0;
    return true;
}

void webAudioClose(void) {
    if (!output.open)
        return;
    stopOutput();
    free(output.left);
    free(output.right);
    output.left = output.right = nullptr;
    output.open = false;
    output.clockHeard = -1.0;
}

double webAudioHeardFrame(void) {
    return output.open ? heardFrame(0) : -1.0;
}

double webAudioCut(void) {
    return output.open ? cutOutput() : 0.0;
}

void webAudioPump(int chunks) {
    if (output.open)
        pumpOutput(chunks);
}

// ---- clock

double webAudioClock(void) {
    // Every reading keeps the schedule topped up, so a page whose frames are all the main thread
    // gets to run still mixes in time.
    webAudioPump(1);
    double now = emscripten_get_now();
    double heard = heardFrame(1);
    if (!output.clockStarted) {
        output.clockStarted = true;
    } else if (heard >= 0.0 && output.clockHeard >= 0.0) {
        output.clock += (heard - output.clockHeard) / output.rate;
    } else if (heard < 0.0) {
        output.clock += (now - output.clockNow) / 1000.0;
    }
    // Coming to the output's frames (from the system's time, or from an output opened again), the
    // clock holds for one reading: only frames heard since count.
    output.clockNow = now;
    output.clockHeard = heard;
    return output.clock;
}
#endif
