#pragma once
// The program's random generator. Its whole state is one 64-bit word, so a
// computation that must be reproducible saves it, seeds it, draws, and puts
// it back: the program's sequence then continues as if nothing had run.
#include <cstdint>

class TRandom {
 public:
  explicit TRandom(uint64_t seed = 0) : state_(seed) {}
  void Seed(uint64_t seed) { state_ = seed; }
  uint64_t State() const { return state_; }
  void SetState(uint64_t state) { state_ = state; }

  // An integer in 0..n-1; 0 when n <= 0.
  int Next(int n);
  // 32 uniformly distributed bits.
  uint32_t Next32();

 private:
  uint64_t state_;
};

// The generator of the whole program, seeded from the clock at first use.
TRandom& ProgramRandom();

// Saves the generator's state, seeds it, and restores the state when the
// scope ends (also when an exception leaves it).
class TSeededRandomScope {
 public:
  TSeededRandomScope(TRandom& random, uint64_t seed) : random_(random), saved_(random.State()) {
    random.Seed(seed);
  }
  ~TSeededRandomScope() { random_.SetState(saved_); }
  TSeededRandomScope(const TSeededRandomScope&) = delete;
  TSeededRandomScope& operator=(const TSeededRandomScope&) = delete;

 private:
  TRandom& random_;
  uint64_t saved_;
};
