/*
 * Synthesises and mixes the game's sound into interleaved stereo floats. Callers leave their
 * wishes (scene, volumes, clip requests) under a lock; render takes them over once per call and
 * then mixes without it, in blocks of at most kBlock samples. Each block lays down the music
 * first, then the effects, clips and ambience with their reverb, and ends with a limiter over the
 * sum. Gains, phases and filter states live on between blocks, so sounds glide to new targets
 * instead of jumping.
 */
#include "engine/audio/sound_mix.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_components.h"

namespace pk::engine {

using synth::hashNoise;
using synth::kTau;
using synth::sine;

namespace {

// Sizes the work buffers and renderBlock's stack arrays, so no block may be longer. Music, duck
// and volume gains also move once per block.
constexpr int kBlock = 512;
constexpr float kDuckedMusic = 0.3f;   // the music's share under an ad or the pause panel
constexpr float kMusicFade = 1.2f;     // seconds to cross-fade between pieces
constexpr float kLimiterRelease = 0.15f;  // seconds
constexpr float kMusicLevel = 0.6f;    // the pieces sit under the effects at equal volumes

}  // namespace

// Does the slow work up front: every clip and score is made here, so render only reads them.
// clips_ keeps the order of clipNames(), because play turns a name into an index.
SoundMix::SoundMix(int rate) : rate_(rate) {
  for (const std::string& name : clipNames()) {
    auto s = synthesizeClip(name);
    // Made at kClipRate; a device at another rate (a browser's 48 kHz) gets them resampled.
    double step = double(kClipRate) / rate;
    std::vector<float> f(size_t(double(s->size()) / step));
    for (size_t i = 0; i < f.size(); ++i) {
      double at = double(i) * step;
      size_t k = std::min(size_t(at), s->size() - 1), k1 = std::min(k + 1, s->size() - 1);
      float frac = float(at - double(k));
      f[i] = (float((*s)[k]) * (1 - frac) + float((*s)[k1]) * frac) / 32768.0f;
    }
    clips_.push_back(std::move(f));
  }
  for (const std::string& name : trackNames()) tracks_.push_back(composeTrack(name, rate));
  // Players point into tracks_, so that vector must be complete by now; growing it later would
  // move the tracks from under them.
  for (const Track& t : tracks_) players_.emplace_back(&t);
  playerGain_.assign(players_.size(), 0.0f);
  reverb_.init(rate);
  l_.resize(kBlock);
  r_.resize(kBlock);
  fx_.resize(kBlock);
  wet_.resize(kBlock * 2);
  tyreNoise_.set(2300, 3, float(rate));
}

void SoundMix::setScene(const SoundScene& scene) {
  std::lock_guard<std::mutex> g(lock_);
  next_ = scene;
}

// Takes effect at the next render, which glides to the new values.
void SoundMix::setVolumes(float music, float effects) {
  std::lock_guard<std::mutex> g(lock_);
  nextMusic_ = std::clamp(music, 0.0f, 1.0f);
  nextEffects_ = std::clamp(effects, 0.0f, 1.0f);
}

bool SoundMix::knows(std::string_view clip) {
  const auto& names = clipNames();
  return std::find(names.begin(), names.end(), clip) != names.end();
}

// False means an unknown name only. When the request queue is full the clip is dropped and the
// result is still true.
bool SoundMix::play(std::string_view clip, float volume, float pan) {
  const auto& names = clipNames();
  auto it = std::find(names.begin(), names.end(), clip);
  if (it == names.end()) return false;
  std::lock_guard<std::mutex> g(lock_);
  if (requestCount_ < requests_.size())
    requests_[requestCount_++] = {int(it - names.begin()), std::clamp(volume, 0.0f, 1.0f), std::clamp(pan, -1.0f, 1.0f)};
  return true;
}

void SoundMix::knock(float strength) { play("knock", 0.7f + 0.3f * std::clamp(strength, 0.0f, 1.0f)); }

void SoundMix::render(float* stereo, int frames) {
  SoundScene sc;
  {
    std::lock_guard<std::mutex> g(lock_);
    sc = scene_ = next_;
    musicVolume_ = nextMusic_;
    effectsVolume_ = nextEffects_;
    for (size_t k = 0; k < requestCount_; ++k) {
      // Takes the first free voice; if all are busy, the one furthest into its clip is cut off for
      // the new one.
      ClipVoice* v = &clipVoices_[0];
      for (ClipVoice& c : clipVoices_)
        if (!c.samples || c.at > v->at) {
          v = &c;
          if (!c.samples) break;
        }
      // Equal-power panning: the centre gives both sides 0.707 of the volume, and pan 1 gives left
      // 0 and right 1, so the loudness holds as a sound moves.
      const Request& q = requests_[k];
      *v = {&clips_[size_t(q.clip)], 0, q.volume * std::sqrt(0.5f * (1 - q.pan)), q.volume * std::sqrt(0.5f * (1 + q.pan))};
    }
    requestCount_ = 0;
  }
  for (int done = 0; done < frames;) {
    // 1200 frames become blocks of 512, 512 and 176.
    int n = std::min(kBlock, frames - done);
    renderBlock(l_.data(), r_.data(), n, sc);
    for (int i = 0; i < n; ++i) {
      stereo[2 * (done + i)] = l_[size_t(i)];
      stereo[2 * (done + i) + 1] = r_[size_t(i)];
    }
    done += n;
  }
}

// A per-sample smoothing coefficient written for 44.1 kHz, for this rate.
float SoundMix::per(float k44) const { return 1 - std::pow(1 - k44, 44100.0f / float(rate_)); }

void SoundMix::renderBlock(float* l, float* r, int n, const SoundScene& sc) {
  const float dt = 1.0f / float(rate_);
  // At 22.05 kHz a coefficient of 0.01 becomes 1 - 0.99², about 0.02: half as many steps, each
  // twice as large, take the same time.
  const float tyreUp = per(0.0006f), tyreDown = per(0.00025f), beepGlide = per(0.01f), wetGlide = per(0.0002f);
  const float blockSeconds = float(n) * dt;
  std::fill_n(l, n, 0.0f);
  std::fill_n(r, n, 0.0f);
  std::fill_n(fx_.data(), n, 0.0f);

  // Music: the current piece fades in from its start, the one before fades out.
  float step = blockSeconds / kMusicFade;
  // Limits the change to 2 per second, so ducking from 1 to 0.3 takes 0.35 s. The volumes below
  // move twice as fast.
  duck_ += std::clamp((sc.duck ? kDuckedMusic : 1.0f) - duck_, -blockSeconds * 2, blockSeconds * 2);
  musicVol_ += std::clamp(musicVolume_ - musicVol_, -blockSeconds * 4, blockSeconds * 4);
  fxVol_ += std::clamp(effectsVolume_ - fxVol_, -blockSeconds * 4, blockSeconds * 4);
  for (size_t k = 0; k < players_.size(); ++k) {
    bool current = int(k) == sc.track;
    // The clamp below brings a faded piece to exactly 0, which makes this comparison work. A piece
    // chosen again while still fading out carries on from where it is rather than restarting.
    if (current && playerGain_[k] == 0) players_[k].restart();
    playerGain_[k] = std::clamp(playerGain_[k] + (current ? step : -step), 0.0f, 1.0f);
    if (playerGain_[k] > 0) players_[k].render(l, r, n, kMusicLevel * playerGain_[k] * duck_ * musicVol_);
  }

  // The engine, pulling or coasting.
  float* fx = fx_.data();
  engine_.render(fx, n, rate_, sc.enginePitch, sc.engineGain, sc.engineLoad);

  // Tyres: a few close, wavering tones over a band of hiss.
  float rateF = float(rate_);
  for (int i = 0; i < n; ++i) {
    float target = std::clamp(sc.tyres, 0.0f, 1.0f);
    // Rises faster than it falls: the time constants are about 38 ms up and 91 ms down, so a
    // squeal lingers slightly after the turn.
    tyreGain_ += (target - tyreGain_) * (target > tyreGain_ ? tyreUp : tyreDown);
    if (tyreGain_ < 1e-4f) continue;
    float w = hashNoise(noiseAt_ + uint32_t(i), 31) * std::sqrt(rateF / 44100.0f);
    tyreNoise_.step(w);
    double wobble = 1 + 0.012 * sine(tyrePhase_[0] * 0.004);
    tyrePhase_[0] += 1180 * wobble / rateF;
    tyrePhase_[1] += 1315 / rateF;
    tyrePhase_[2] += 1730 * wobble / rateF;
    for (double& p : tyrePhase_) p -= std::floor(p);
    float tone = sine(tyrePhase_[0]) + 0.7f * sine(tyrePhase_[1]) + 0.4f * sine(tyrePhase_[2]);
    fx[i] += tyreGain_ * (0.09f * tone + 0.25f * tyreNoise_.band);
  }

  // The reverse beeper: 0.4 s on, 0.4 s off, from the moment the car backs up.
  if (sc.reversing && !wasReversing_) beepClock_ = 0;
  wasReversing_ = sc.reversing;
  for (int i = 0; i < n; ++i) {
    bool on = sc.reversing && std::fmod(beepClock_, 0.8f) < 0.4f;
    beepClock_ += dt;
    // Gliding to the on or off level over a few milliseconds avoids a click at each edge of the
    // beep.
    beepGain_ += ((on ? 1.0f : 0.0f) - beepGain_) * beepGlide;
    if (beepGain_ < 1e-4f) continue;
    beepPhase_ += 1040 / rateF;
    // Dropping whole turns is inaudible because the overtone is a whole multiple, 3, of the phase.
    beepPhase_ -= std::floor(beepPhase_);
    fx[i] += 0.22f * beepGain_ * (sine(beepPhase_) + 0.25f * sine(beepPhase_ * 3));
  }

  // The meter: a tick each interval while it fills, the interval shrinking and the pitch
  // climbing as it nears full.
  for (int i = 0; i < n; ++i) {
    if (sc.meterFilling) {
      meterClock_ -= dt;
      if (meterClock_ <= 0) {
        float fill = std::clamp(sc.meterFill, 0.0f, 1.0f);
        // Adding the interval, not assigning it, keeps the overshoot and so the rhythm. It is 0.32
        // s when empty, 0.195 s at half and 0.07 s when full.
        meterClock_ += 0.32f - 0.25f * fill;
        tickAge_ = 0;
        tickPhase_ = 0;
        tickHz_ = 1400 + 1100 * fill;
      }
    } else {
      // A clock at zero makes the first tick sound on the very first sample of the next filling.
      meterClock_ = 0;
    }
    if (tickAge_ < 0.05f) {
      // Left unwrapped, since the 2.01 overtone would jump at a wrap. The phase restarts with each
      // tick and by the 0.05 s cut-off the envelope is down to about 0.004.
      tickPhase_ += tickHz_ / rateF;
      fx[i] += 0.35f * std::exp(-tickAge_ * 110) * (sine(tickPhase_) + 0.3f * sine(tickPhase_ * 2.01));
    }
    tickAge_ += dt;
  }
  noiseAt_ += uint32_t(n);

  // One-shot clips, panned.
  std::fill_n(wet_.data(), n * 2, 0.0f);
  // The scratch buffer holds the left side in its first n samples and the right side in the next
  // n, hence its size of two blocks.
  float* cl = wet_.data();
  float* cr = wet_.data() + n;
  for (ClipVoice& v : clipVoices_) {
    if (!v.samples) continue;
    for (int i = 0; i < n && v.at < v.samples->size(); ++i, ++v.at) {
      float s = (*v.samples)[v.at];
      cl[i] += s * v.left;
      cr[i] += s * v.right;
    }
    // A null pointer marks the voice as free for render to hand out.
    if (v.at >= v.samples->size()) v.samples = nullptr;
  }

  // The effects and the place's ambience; the car park gives them back off its concrete.
  float ambL[kBlock], ambR[kBlock], send[kBlock];
  std::fill_n(ambL, n, 0.0f);
  std::fill_n(ambR, n, 0.0f);
  std::fill_n(send, n, 0.0f);
  ambienceBlock(send, ambL, ambR, n, sc.ambience);
  // The reverb glides in and out. Below a mix of 0.001 it is not run at all, and its delay lines
  // keep what they held.
  float wetTarget = sc.ambience == Ambience::Carpark ? 0.5f : 0.0f;
  for (int i = 0; i < n; ++i) {
    reverbMix_ += (wetTarget - reverbMix_) * wetGlide;
    float dryL = fx[i] + cl[i], dryR = fx[i] + cr[i];
    float outL = dryL + ambL[i], outR = dryR + ambR[i];
    if (reverbMix_ > 1e-3f) {
      float wl = 0, wr = 0;
      // Only dry effects, clips and send go in; the ambience in ambL and ambR stays out of the
      // reverb.
      reverb_.process((dryL + dryR) * 0.5f + send[i], wl, wr);
      outL += reverbMix_ * wl;
      outR += reverbMix_ * wr;
    }
    // Scales effects, ambience and reverb alike; the music already in l and r has had its own
    // volume applied.
    l[i] += fxVol_ * outL;
    r[i] += fxVol_ * outR;
  }

  // The limiter: instant down, slow back up, so no sample ever passes the ceiling.
  float release = 1 - std::exp(-dt / kLimiterRelease);
  for (int i = 0; i < n; ++i) {
    // One gain serves both sides, driven by the louder, so limiting does not shift the stereo
    // image. A peak of twice the ceiling halves the gain at once.
    float peak = std::max(std::abs(l[i]), std::abs(r[i]));
    if (peak * limiterGain_ > kCeiling) limiterGain_ = kCeiling / peak;
    else limiterGain_ += (1 - limiterGain_) * release;
    // The clamp only catches the last bit of rounding.
    l[i] = std::clamp(l[i] * limiterGain_, -kCeiling, kCeiling);
    r[i] = std::clamp(r[i] * limiterGain_, -kCeiling, kCeiling);
  }
}

// Adds to send, l and r, which the caller must have zeroed. send is heard only through the reverb.
void SoundMix::ambienceBlock(float* send, float* l, float* r, int n, Ambience a) {
  const float dt = 1.0f / float(rate_);
  // White noise holds the same power at any rate, spread over more or fewer hertz.
  const float level = std::sqrt(float(rate_) / 44100.0f);
  const float wind = per(0.01f), wind2 = per(0.02f), air = per(0.02f), rumble = per(0.012f), rumble2 = per(0.03f);
  float rateF = float(rate_);
  // An xorshift generator, whose state must never be 0 or it would stay there. The low 24 bits fit
  // a float exactly, giving 0 up to just under 1.
  auto random01 = [&] {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return float(random_ & 0xffffff) / 16777216.0f;
  };
  // Each place's bed fades in and out on its own, so a scene change blends them.
  for (int k = 0; k < 3; ++k) {
    // Relies on the ambience values 1, 2 and 3 being yard, car park and street in that order. A
    // full fade takes one second.
    float target = int(a) == k + 1 ? 1.0f : 0.0f;
    ambienceGain_[size_t(k)] += std::clamp(target - ambienceGain_[size_t(k)], -float(n) * dt, float(n) * dt);
  }
  float yard = ambienceGain_[0], park = ambienceGain_[1], street = ambienceGain_[2];
  // In silence the beds stand still and later resume from the state they were left in.
  if (yard + park + street < 1e-4f) return;
  for (int i = 0; i < n; ++i) {
    float w = level * hashNoise(noiseAt_ + uint32_t(i), 97);
    float w2 = level * hashNoise(noiseAt_ + uint32_t(i), 131);
    if (yard > 0) {
      // Wind in gusts, and now and then a bird's three chirps.
      windLow_ += (w - windLow_) * wind;
      // Two low-pass steps in a row, the second fed by the first, take more of the hiss out than
      // one would.
      windLow2_ += (windLow_ - windLow2_) * wind2;
      float gust = 0.6f + 0.4f * sine(double(noiseAt_ + uint32_t(i)) / rateF * 0.09);
      float s = 0.9f * windLow2_ * gust;
      chirpAge_ += dt;
      if (chirpAge_ > chirpEvery_) {
        chirpAge_ = 0;
        chirpEvery_ = 2.5f + 4 * random01();
        chirpHz_ = 3200 + 1300 * random01();
      }
      // Cuts the first 0.36 s into three slots of 0.12 s, each sounding for 0.07 s. Pitch climbs
      // 28% within a chirp, and the squared sine starts and ends it at zero.
      float c = std::fmod(chirpAge_, 0.12f);
      if (chirpAge_ < 0.36f && c < 0.07f) {
        chirpPhase_ += chirpHz_ * (1 + 4 * c) / rateF;
        chirpPhase_ -= std::floor(chirpPhase_);
        float env = std::sin(float(kTau / 2) * c / 0.07f);
        float chirp = 0.05f * env * env * sine(chirpPhase_);
        l[i] += yard * chirp * 0.4f;
        r[i] += yard * chirp;
      }
      l[i] += yard * s;
      r[i] += yard * s;
    }
    if (park > 0) {
      // The ventilation's hum and air, and water dripping somewhere, off the walls.
      humPhase_ += 50 / rateF;
      humPhase_ -= std::floor(humPhase_);
      float hum = 0.045f * (sine(humPhase_) + 0.6f * sine(humPhase_ * 2) + 0.3f * sine(humPhase_ * 3));
      airLow_ += (w - airLow_) * air;
      float air = 0.45f * airLow_;
      dripAge_ += dt;
      if (dripAge_ > dripEvery_) {
        dripAge_ = 0;
        dripEvery_ = 2.5f + 4 * random01();
        dripHz_ = 1400 + 900 * random01();
      }
      float drip = 0;
      if (dripAge_ < 0.1f) {
        // The pitch rises by up to 30% over the drop's 0.1 s while the envelope falls to about
        // 0.01.
        dripPhase_ += dripHz_ * (1 + 3 * dripAge_) / rateF;
        dripPhase_ -= std::floor(dripPhase_);
        drip = 0.12f * std::exp(-dripAge_ * 45) * sine(dripPhase_);
      }
      // Most of the drip goes to the reverb, with a fainter direct part below, so it seems to come
      // off the walls.
      send[i] += park * drip * 1.5f;
      l[i] += park * (hum + air * 0.9f + drip * 0.3f);
      r[i] += park * (hum * 0.9f + air + drip * 0.2f);
    }
    if (street > 0) {
      // The town's low rumble, and a car going by every few seconds, left to right.
      rumbleLow_ += (w2 - rumbleLow_) * rumble;
      rumbleLow2_ += (rumbleLow_ - rumbleLow2_) * rumble2;
      float bed = 1.3f * rumbleLow2_;
      passAge_ += dt;
      if (passAge_ > passEvery_) {
        passAge_ = 0;
        passEvery_ = 4 + 5 * random01();
      }
      float pass = 0, pan = 0;
      // A pass lasts 3 s, loudest halfway, while pan runs from -1 to 1 and the pitch sinks from 88
      // to 70 Hz. The drawn gaps of 4 to 9 s are longer, so a pass ends before the next begins.
      if (passAge_ < 3) {
        float e = std::sin(float(kTau / 2) * passAge_ / 3);
        passPhase_ += (88 - 18 * passAge_ / 3) / rateF;
        passPhase_ -= std::floor(passPhase_);
        pass = e * e * (0.05f * sine(passPhase_) + 0.025f * sine(passPhase_ * 2) + 0.7f * rumbleLow_);
        pan = passAge_ / 1.5f - 1;
      }
      l[i] += street * (bed + pass * std::sqrt(0.5f * (1 - pan)));
      r[i] += street * (bed + pass * std::sqrt(0.5f * (1 + pan)));
    }
  }
}

// A small room of concrete: four damped combs in parallel, two all-passes a side.
void SoundMix::Reverb::init(int rate) {
  // The lengths differ so that the echoes do not pile up on the same samples. They scale with the
  // rate to keep the room's size: at 44.1 kHz the first comb is 2491 samples, about 56 ms.
  const int combs[4] = {1557, 1617, 1491, 1422};
  const int passes[4] = {556, 441, 579, 341};
  float k = float(rate) / 44100.0f;
  for (int i = 0; i < 4; ++i) {
    comb[size_t(i)].assign(size_t(float(combs[i]) * k * 1.6f), 0.0f);
    pass[size_t(i)].assign(size_t(float(passes[i]) * k), 0.0f);
  }
}

// Handles one sample, after init has sized the lines. Each comb reads its oldest sample,
// low-passes it and writes 0.82 of that back with the new input, so every lap is quieter and
// duller; a feedback of 1 or more would not die away.
void SoundMix::Reverb::process(float in, float& left, float& right) {
  float sum = 0;
  for (size_t i = 0; i < 4; ++i) {
    std::vector<float>& c = comb[i];
    float out = c[combAt[i]];
    combLow[i] += (out - combLow[i]) * 0.6f;
    c[combAt[i]] = in * 0.25f + combLow[i] * 0.82f;
    combAt[i] = (combAt[i] + 1) % c.size();
    sum += out;
  }
  // Smears the echoes in time without favouring any pitch. Left and right run the same sum through
  // different pairs, which makes the mono input sound wide.
  auto allpass = [&](size_t i, float x) {
    std::vector<float>& p = pass[i];
    float delayed = p[passAt[i]];
    float y = delayed - 0.5f * x;
    p[passAt[i]] = x + 0.5f * delayed;
    passAt[i] = (passAt[i] + 1) % p.size();
    return y;
  };
  left = allpass(1, allpass(0, sum));
  right = allpass(3, allpass(2, sum));
}

}  // namespace pk::engine
