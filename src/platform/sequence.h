#pragma once
// Timed sequences: C++20 coroutines that wait in seconds of scaled game time.
//
//   TimedSequence Menu::fade() { show(); co_await wait(2.0); hide(); }
//   startSequence(fade());
//
// The first step runs as soon as the sequence starts; a sequence belongs to its
// behaviour and dies with it, so a scene change ends every sequence of the scene.
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/coroutine.h"

namespace pk {

class TimedSequence {
 public:
  struct promise_type {
    double remaining = 0;  // scaled seconds left in the current wait
    int64_t startTick = kUnknownTick;  // the tick it started in; that tick's time does not count
    bool counting = false;
    std::exception_ptr error;

    TimedSequence get_return_object() {
      return TimedSequence(co::coroutine_handle<promise_type>::from_promise(*this));
    }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = co::coroutine_handle<promise_type>;
  static constexpr int64_t kUnknownTick = INT64_MIN;

  TimedSequence() = default;
  explicit TimedSequence(Handle h) : h_(h) {}
  TimedSequence(TimedSequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  TimedSequence& operator=(TimedSequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  TimedSequence(const TimedSequence&) = delete;
  TimedSequence& operator=(const TimedSequence&) = delete;
  ~TimedSequence() { reset(); }

  bool done() const { return !h_ || h_.done(); }

  // Runs the first step, up to the first wait or the end, during tick `tick` (the
  // clock's frame count); unknown, the next advance is taken for that same tick.
  void begin(int64_t tick = kUnknownTick) {
    if (h_) h_.promise().startTick = tick;
    resume();
  }

  // Counts dt seconds of scaled time in tick `tick`; resumes when the current wait has passed.
  // A sequence started inside a tick counts from the next tick on, as that tick's time has
  // already passed when its behaviours run; one started between ticks (a scene start, a
  // tap) counts the very next tick.
  void advance(double dt, int64_t tick = kUnknownTick) {
    if (done()) return;
    auto& p = h_.promise();
    if (!p.counting) {
      p.counting = true;
      if (p.startTick == tick) return;
    }
    p.remaining -= dt;
    // A microsecond of slack absorbs float rounding in the summed frame deltas.
    if (p.remaining <= 1e-6) resume();
  }

 private:
  void resume() {
    if (done()) return;
    h_.resume();
    if (h_.promise().error) std::rethrow_exception(std::exchange(h_.promise().error, {}));
  }
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// co_await wait(seconds) inside a TimedSequence.
struct Wait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(co::coroutine_handle<TimedSequence::promise_type> h) const noexcept {
    h.promise().remaining = seconds;
  }
  void await_resume() const noexcept {}
};

inline Wait wait(double seconds) { return Wait{seconds}; }

}  // namespace pk
