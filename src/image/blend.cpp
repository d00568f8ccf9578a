// Channel functions and row kernels of the blend modes. The functors and
// kernels live in blend_lanes.h, compiled here once for the baseline
// instruction set and, on x86-64, once more for AVX2 and for AVX-512 (BW);
// the widest the processor has is chosen at run time. "Interpolation" looks
// its table up with AVX-512 VBMI byte permutes where present. Every variant
// gives the same results (the tests run each one).
#include "image/blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const std::array<uint8_t, 256> kInterpolation = [] {
  std::array<uint8_t, 256> c{};
  for (int i = 0; i < 256; ++i)
    c[i] = uint8_t(std::nearbyint(64.0 - 64.0 * std::cos(std::numbers::pi * i / 255.0)));
  return c;
}();

constexpr int kFirstChannelMode = 23;  // "Red", "Green", "Blue"
constexpr int kModes = 26;

// Byte offset (blue 0, green 1, red 2) that modes 23..25 change.
constexpr int ChangedByte(int mode) { return 2 - (mode - kFirstChannelMode); }

// Pixels per step where a row is first spread into 3-byte layout.
constexpr int kChunk = 256;

// Alpha 255 for every byte of a chunk (a constant weight o), and the masks of
// the byte that modes 23..25 change (blue, green, red).
constexpr std::array<uint8_t, 3 * kChunk> kOpaqueBytes = [] {
  std::array<uint8_t, 3 * kChunk> a{};
  a.fill(255);
  return a;
}();
constexpr std::array<std::array<uint8_t, 3 * kChunk>, 3> kChannelMaskBytes = [] {
  std::array<std::array<uint8_t, 3 * kChunk>, 3> m{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3 * kChunk; ++i) m[c][i] = i % 3 == c ? 255 : 0;
  return m;
}();
const uint8_t* const kOpaque = kOpaqueBytes.data();
const uint8_t* const kChannelMasks[3] = {kChannelMaskBytes[0].data(), kChannelMaskBytes[1].data(),
                                         kChannelMaskBytes[2].data()};

using TRowKernel = void (*)(const uint8_t*, uint8_t*, int, int);
struct TModeKernels {
  TRowKernel row24, row32, rowGrey, row8;
};

// "Interpolation" of n bytes: r[i] = min(255, C[s[i]] + C[d[i]]); r may be d.
void InterpolateScalar(const uint8_t* s, const uint8_t* d, uint8_t* r, int n) {
  for (int i = 0; i < n; ++i) r[i] = uint8_t(std::min(255, kInterpolation[s[i]] + kInterpolation[d[i]]));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSLY_BLEND_X86 1
// With AVX-512 VBMI the 256-byte table sits in four registers and two byte
// permutes look up 64 bytes at a time; the saturating add is the min(255).
#define TESSLY_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
TESSLY_VBMI inline __m512i LookUp64(const __m512i t[4], __m512i i) {
  const __m512i low = _mm512_permutex2var_epi8(t[0], i, t[1]), high = _mm512_permutex2var_epi8(t[2], i, t[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(i), low, high);  // bit 7 picks the upper half
}

TESSLY_VBMI void InterpolateVbmi(const uint8_t* s, const uint8_t* d, uint8_t* r, int n) {
  __m512i t[4];
  for (int k = 0; k < 4; ++k) t[k] = _mm512_loadu_si512(kInterpolation.data() + 64 * k);
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i cs = LookUp64(t, _mm512_loadu_si512(s + i)), cd = LookUp64(t, _mm512_loadu_si512(d + i));
    _mm512_storeu_si512(r + i, _mm512_adds_epu8(cs, cd));
  }
  InterpolateScalar(s + i, d + i, r + i, n - i);
}
#endif

bool HasVbmi() {
#ifdef TESSLY_BLEND_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

bool useVbmi = false;  // set with the kernels on first use

void Interpolate(const uint8_t* s, const uint8_t* d, uint8_t* r, int n) {
#ifdef TESSLY_BLEND_X86
  if (useVbmi) return InterpolateVbmi(s, d, r, n);
#endif
  InterpolateScalar(s, d, r, n);
}

namespace baseline {
#define TESSLY_LANE_BYTES 16
#include "image/blend_lanes.h"
#undef TESSLY_LANE_BYTES
}  // namespace baseline

#ifdef TESSLY_BLEND_X86
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define TESSLY_LANE_BYTES 32
#include "image/blend_lanes.h"
#undef TESSLY_LANE_BYTES
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif
namespace avx512 {
#define TESSLY_LANE_BYTES 64
#include "image/blend_lanes.h"
#undef TESSLY_LANE_BYTES
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

template <int Mode, int Byte>
constexpr TChannelFunction ChannelFunction() {
  using namespace baseline;
  if constexpr (Mode < kFirstChannelMode || ChangedByte(Mode) == Byte)
    return &Scalar<Functor<Mode>>;
  else
    return &Scalar<FKeep>;
}

template <int Byte, int... Modes>
constexpr std::array<TChannelFunction, kModes> MakeFunctionTable(std::integer_sequence<int, Modes...>) {
  return {ChannelFunction<Modes, Byte>()...};
}

// Indexed by TBlendChannel: red is byte 2, green 1, blue 0.
constexpr std::array<TChannelFunction, kModes> kChannelTables[3] = {
    MakeFunctionTable<2>(std::make_integer_sequence<int, kModes>()),
    MakeFunctionTable<1>(std::make_integer_sequence<int, kModes>()),
    MakeFunctionTable<0>(std::make_integer_sequence<int, kModes>()),
};

bool HasAvx2() {
#ifdef TESSLY_BLEND_X86
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
bool HasAvx512() {
#ifdef TESSLY_BLEND_X86
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

const std::array<TModeKernels, kModes>* BestKernels() {
#ifdef TESSLY_BLEND_X86
  if (HasAvx512()) return &avx512::kKernels;
  if (HasAvx2()) return &avx2::kKernels;
#endif
  return &baseline::kKernels;
}

const std::array<TModeKernels, kModes>* activeKernels = nullptr;

const std::array<TModeKernels, kModes>& Kernels() {
  if (!activeKernels) UseBlendKernels(TBlendKernels::Best);
  return *activeKernels;
}

bool ValidMode(int mode) { return mode >= 0 && mode < kModes; }

}  // namespace

const uint8_t* InterpolationTable() { return kInterpolation.data(); }

const TChannelFunction* ChannelFunctions(TBlendChannel channel) { return kChannelTables[channel].data(); }

int BlendChannel(int mode, TBlendChannel channel, int s, int d) {
  return ValidMode(mode) ? kChannelTables[channel][mode](s, d) : d;
}

bool UseBlendKernels(TBlendKernels kernels) {
  switch (kernels) {
    case TBlendKernels::Best:
      activeKernels = BestKernels(), useVbmi = HasVbmi();
      return true;
    case TBlendKernels::Baseline:
      activeKernels = &baseline::kKernels, useVbmi = false;
      return true;
#ifdef TESSLY_BLEND_X86
    case TBlendKernels::Avx2:
      if (!HasAvx2()) return false;
      activeKernels = &avx2::kKernels, useVbmi = false;
      return true;
    case TBlendKernels::Avx512:
      if (!HasAvx512()) return false;
      activeKernels = &avx512::kKernels, useVbmi = HasVbmi();
      return true;
#endif
    default:
      return false;
  }
}

void BlendRow24(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  if (ValidMode(mode) && n > 0) Kernels()[mode].row24(s, d, n, o);
}
void BlendRow32(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  if (ValidMode(mode) && n > 0) Kernels()[mode].row32(s, d, n, o);
}
void BlendRowGrey(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  if (ValidMode(mode) && n > 0) Kernels()[mode].rowGrey(s, d, n, o);
}
void BlendRow8(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  if (ValidMode(mode) && n > 0) Kernels()[mode].row8(s, d, n, o);
}
