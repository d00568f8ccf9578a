// Blend-mode functors and row kernels over 16-bit lanes. Included (without an
// include guard, on purpose) by blend.cpp once per instruction set, inside
// its own namespace, with TESSLY_LANE_BYTES set to the vector width in bytes.
//
// Every mode is a functor template F(s, d), written once for a scalar
// (unsigned) and for a vector of 16-bit lanes (U16, a GCC/Clang vector type
// that the compiler maps to SSE2 or AVX2 registers, or to plain code). Each
// lane holds one byte of the picture: a block of TESSLY_LANE_BYTES bytes is
// split into its even bytes (v & 0xFF) and odd bytes (v >> 8), both are
// blended, and the results are merged back (even | odd << 8). The row kernels
// are templates over the functor, so every mode has its own branch-free loop.
//
// The functors are reformulations of the integer definitions that keep lane
// values in 0..65535 without wrapping (products of two bytes, sums compared
// before subtracting) and divide in float lanes (Quotient). Their results are
// the definitions' exactly: the tests compare every (s, d) pair.

constexpr int kLaneBytes = TESSLY_LANE_BYTES;
typedef uint16_t U16 __attribute__((vector_size(TESSLY_LANE_BYTES)));
typedef int16_t I16 __attribute__((vector_size(TESSLY_LANE_BYTES)));
typedef uint32_t U32 __attribute__((vector_size(TESSLY_LANE_BYTES)));
typedef int32_t I32 __attribute__((vector_size(TESSLY_LANE_BYTES)));
typedef float F32 __attribute__((vector_size(TESSLY_LANE_BYTES)));

// ------------------------------------------------------------ lane helpers

template <class V>
inline V K(unsigned x) {
  if constexpr (std::is_same_v<V, U16>)
    return U16{} + uint16_t(x);
  else
    return x;
}

// Lanes compare as signed 16-bit values, right for every value the functors
// compare (all below 32768).
inline bool Lt(unsigned a, unsigned b) { return a < b; }
inline I16 Lt(U16 a, U16 b) { return (I16)a < (I16)b; }
inline bool Eq(unsigned a, unsigned b) { return a == b; }
inline I16 Eq(U16 a, U16 b) { return (I16)a == (I16)b; }
inline unsigned Sel(bool m, unsigned a, unsigned b) { return m ? a : b; }
inline U16 Sel(I16 m, U16 a, U16 b) { return m ? a : b; }

template <class V>
inline V Min(V a, V b) {
  return Sel(Lt(a, b), a, b);
}
template <class V>
inline V Max(V a, V b) {
  return Sel(Lt(a, b), b, a);
}

// min(255, a / b) truncated, for a <= 65535 and 1 <= b <= 255.
inline unsigned Quotient(unsigned a, unsigned b) { return std::min(255u, a / b); }
// In float lanes: when b does not divide a, a / b lies at least 1/255 from an
// integer, while a float quotient below 65536 is off by at most 2^-9, so the
// truncated float quotient is the integer quotient.
inline I32 Quotient(I32 a, I32 b) {
  const I32 q =
      __builtin_convertvector(__builtin_convertvector(a, F32) / __builtin_convertvector(b, F32), I32);
  return q < 255 ? q : I32{} + 255;
}
inline U16 Quotient(U16 a, U16 b) {
  const U32 a32 = (U32)a, b32 = (U32)b;
  const I32 lo = Quotient((I32)(a32 & 0xFFFF), (I32)(b32 & 0xFFFF));
  const I32 hi = Quotient((I32)(a32 >> 16), (I32)(b32 >> 16));
  return (U16)((U32)lo | ((U32)hi << 16));
}

// min(255, a / b), where a division by 0 counts as 255: every division mode
// gives 255 (or 255 - 255 = 0) exactly where its divisor is 0.
template <class V>
inline V Ratio(V a, V b) {
  const auto zero = Eq(b, K<V>(0));
  return Quotient(Sel(zero, K<V>(255), a), Sel(zero, K<V>(1), b));
}

// ------------------------------------------------------ channel functions

// kLanes: the functor has a lane form.
struct FNormal {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return s;
  }
};
struct FKeep {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return d;
  }
};
struct FMultiply {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return (s * d) >> 8;
  }
};
struct FScreen {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return 255 - (((255 - s) * (255 - d)) >> 8);
  }
};
struct FDarken {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Min(s, d);
  }
};
struct FLighten {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Max(s, d);
  }
};
struct FDifference {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Max(s, d) - Min(s, d);
  }
};
struct FExclusion {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return s + d - ((s * d) >> 7);
  }
};
struct FNegation {  // 255 - |255 - t| with t = s + d
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    const V t = s + d;
    return Sel(Lt(K<V>(255), t), 510 - t, t);
  }
};
struct FInterpolation {  // table lookups: computed a row at a time by Interpolate
  static constexpr bool kLanes = false;
  static unsigned F(unsigned s, unsigned d) { return std::min(255, kInterpolation[s] + kInterpolation[d]); }
};
struct FStamp {  // d + 2 s - 256 clamped
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    const V t = d + 2 * s;
    return Sel(Lt(t, K<V>(256)), K<V>(0), Min(t - 256, K<V>(255)));
  }
};
struct FOverlay {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Sel(Lt(d, K<V>(128)), (s * d) >> 7, 255 - (((255 - s) * (255 - d)) >> 7));
  }
};
struct FSoftLight {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    const V m = (s * d) >> 8;
    const V screen = 255 - (((255 - d) * (255 - s)) >> 8);  // never below m
    return m + (((screen - m) * d) >> 8);
  }
};
struct FHardLight {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Sel(Lt(s, K<V>(128)), (s * d) >> 7, 255 - (((255 - s) * (255 - d)) >> 7));
  }
};
struct FColorDodge {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Ratio(s * 256, 255 - d);
  }
};
struct FColorBurn {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return 255 - Ratio((255 - s) * 256, d);
  }
};
struct FSoftDodge {  // one division: operands chosen by s + d < 256 first
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    const auto low = Lt(s + d, K<V>(256));
    const V q = Ratio(Sel(low, d * 128, (255 - s) * 128), Sel(low, 255 - s, d));
    return Sel(low, q, 255 - q);
  }
};
struct FSoftBurn {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    const auto low = Lt(s + d, K<V>(256));
    const V q = Ratio(Sel(low, s * 128, (255 - d) * 128), Sel(low, 255 - d, s));
    return Sel(low, q, 255 - q);
  }
};
struct FAdditive {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Min(s + d, K<V>(255));
  }
};
struct FSubtractive {  // subtracts 256, not 255
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    const V t = s + d;
    return Sel(Lt(t, K<V>(256)), K<V>(0), t - 256);
  }
};
struct FReflect {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Ratio(d * d, 255 - s);
  }
};
struct FGlow {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return Ratio(s * s, 255 - d);
  }
};
struct FFreeze {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return 255 - Ratio((255 - d) * (255 - d), s);
  }
};
struct FHeat {
  static constexpr bool kLanes = true;
  template <class V>
  static V F(V s, V d) {
    return 255 - Ratio((255 - s) * (255 - s), d);
  }
};

// The functor of each mode. Modes 23..25 take the source on their one
// channel; the kernels give the other two channels weight 0.
template <int Mode>
struct ModeFunctor {
  using Type = FNormal;
};
#define TESSLY_MODE(n, F) \
  template <>             \
  struct ModeFunctor<n> { \
    using Type = F;       \
  };
TESSLY_MODE(1, FMultiply)
TESSLY_MODE(2, FScreen)
TESSLY_MODE(3, FDarken)
TESSLY_MODE(4, FLighten)
TESSLY_MODE(5, FDifference)
TESSLY_MODE(6, FExclusion)
TESSLY_MODE(7, FNegation)
TESSLY_MODE(8, FInterpolation)
TESSLY_MODE(9, FStamp)
TESSLY_MODE(10, FOverlay)
TESSLY_MODE(11, FSoftLight)
TESSLY_MODE(12, FHardLight)
TESSLY_MODE(13, FColorDodge)
TESSLY_MODE(14, FColorBurn)
TESSLY_MODE(15, FSoftDodge)
TESSLY_MODE(16, FSoftBurn)
TESSLY_MODE(17, FAdditive)
TESSLY_MODE(18, FSubtractive)
TESSLY_MODE(19, FReflect)
TESSLY_MODE(20, FGlow)
TESSLY_MODE(21, FFreeze)
TESSLY_MODE(22, FHeat)
#undef TESSLY_MODE
template <int Mode>
using Functor = typename ModeFunctor<Mode>::Type;

template <class F>
int Scalar(int s, int d) {
  return int(F::F(unsigned(s), unsigned(d)));
}

// ---------------------------------------------------------------- kernels

// d + e (r - d) / 256 truncated toward zero, e 0..256: the sign is taken out
// so that e |r - d| <= 65280 fits a lane.
template <class V>
inline V Move(V d, V r, V e) {
  const V t = ((Max(d, r) - Min(d, r)) * e) >> 8;
  return Sel(Lt(d, r), d + t, d - t);
}

inline U16 LoadLanes(const void* p) {
  U16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Weight of a byte whose source has alpha a, at opacity o: a + 1 at o = 256,
// else (o (a + 1)) >> 8. A constant weight o is the weight of alpha 255.
inline unsigned AlphaWeight(unsigned a, int o) { return o == 256 ? a + 1 : (unsigned(o) * (a + 1)) >> 8; }
inline U16 AlphaWeight(U16 a, int o) { return o == 256 ? a + 1 : ((a + 1) * uint16_t(o)) >> 8; }

// One block of kLaneBytes bytes of s blended into d, split into even and odd
// bytes. Weighted: moved by the weight e, or with PerByte by the weights of
// the alpha bytes a; Masked: only where the mask byte m is not 0 (the kept
// channels of modes 23..25).
template <class F, bool Weighted, bool PerByte = false, bool Masked = false>
inline void BlendBlock(const uint8_t* s, uint8_t* d, U16 e, const uint8_t* a = nullptr,
                       const uint8_t* m = nullptr, int o = 256) {
  const U16 vs = LoadLanes(s), vd = LoadLanes(d);
  const U16 de = vd & 0xFF, dOdd = vd >> 8;
  U16 even = F::F(vs & 0xFF, de), odd = F::F(vs >> 8, dOdd);
  if constexpr (Weighted && !PerByte) even = Move(de, even, e), odd = Move(dOdd, odd, e);
  if constexpr (PerByte) {
    const U16 va = LoadLanes(a);
    U16 eEven = AlphaWeight(va & 0xFF, o), eOdd = AlphaWeight(va >> 8, o);
    if constexpr (Masked) {
      const U16 vm = LoadLanes(m);
      eEven = Sel(Eq(vm & 0xFF, K<U16>(0)), K<U16>(0), eEven);
      eOdd = Sel(Eq(vm >> 8, K<U16>(0)), K<U16>(0), eOdd);
    }
    even = Move(de, even, eEven), odd = Move(dOdd, odd, eOdd);
  }
  const U16 r = even | (odd << 8);
  std::memcpy(d, &r, sizeof r);
}

template <class F>
void Blend(const uint8_t* __restrict s, uint8_t* __restrict d, int n, int o);
template <class F, bool Masked>
void BlendAlpha(const uint8_t* __restrict s, uint8_t* __restrict d, const uint8_t* a, const uint8_t* m, int n,
                int o);

// "Interpolation": the results of a row piece first (Interpolate, the
// fastest table lookup the processor has), then the weighting in lanes.
inline void BlendByTable(const uint8_t* s, uint8_t* d, int n, int o) {
  if (o == 256) return Interpolate(s, d, d, n);
  alignas(64) uint8_t r[3 * kChunk];
  for (int i = 0; i < n; i += 3 * kChunk) {
    const int m = std::min(3 * kChunk, n - i);
    Interpolate(s + i, d + i, r, m);
    Blend<FNormal>(r, d + i, m, o);
  }
}
inline void BlendAlphaByTable(const uint8_t* s, uint8_t* d, const uint8_t* a, int n, int o) {
  alignas(64) uint8_t r[3 * kChunk];  // n is at most one chunk here
  Interpolate(s, d, r, n);
  BlendAlpha<FNormal, false>(r, d, a, nullptr, n, o);
}

// n bytes of s blended into n bytes of d at one weight o.
template <class F>
void Blend(const uint8_t* __restrict s, uint8_t* __restrict d, int n, int o) {
  if constexpr (!F::kLanes) return BlendByTable(s, d, n, o);
  int i = 0;
  if constexpr (F::kLanes) {
    if (o == 256) {
      for (; i + kLaneBytes <= n; i += kLaneBytes) BlendBlock<F, false>(s + i, d + i, U16());
    } else {
      const U16 e = K<U16>(o);
      for (; i + kLaneBytes <= n; i += kLaneBytes) BlendBlock<F, true>(s + i, d + i, e);
    }
  }
  for (; i < n; ++i) {
    const unsigned r = F::F(unsigned(s[i]), unsigned(d[i]));
    d[i] = uint8_t(o == 256 ? r : Move(unsigned(d[i]), r, unsigned(o)));
  }
}

// The same with a weight per byte from the alpha bytes a (at most one chunk,
// 3 * kChunk bytes), and with the mask m where Masked.
template <class F, bool Masked>
void BlendAlpha(const uint8_t* __restrict s, uint8_t* __restrict d, const uint8_t* a, const uint8_t* m, int n,
                int o) {
  if constexpr (!F::kLanes) return BlendAlphaByTable(s, d, a, n, o);
  int i = 0;
  if constexpr (F::kLanes) {
    for (; i + kLaneBytes <= n; i += kLaneBytes)
      BlendBlock<F, true, true, Masked>(s + i, d + i, U16(), a + i, m + i, o);
  }
  for (; i < n; ++i) {
    const unsigned r = F::F(unsigned(s[i]), unsigned(d[i]));
    const unsigned e = Masked && !m[i] ? 0 : AlphaWeight(a[i], o);
    d[i] = uint8_t(Move(unsigned(d[i]), r, e));
  }
}

// Modes 23..25 on rows already in 3-byte layout: the source moves only its
// channel, a chunk at a time (a gives every byte the weight o).
template <int Mode>
void BlendChannel3(const uint8_t* s, uint8_t* d, const uint8_t* a, int pixels, int o) {
  BlendAlpha<FNormal, true>(s, d, a, kChannelMasks[ChangedByte(Mode)], 3 * pixels, o);
}

template <int Mode>
void Row24(const uint8_t* s, uint8_t* d, int n, int o) {
  if constexpr (Mode == 0) {
    if (o == 256) return void(std::memcpy(d, s, size_t(3) * n));
  }
  if constexpr (Mode < kFirstChannelMode) {
    // The three channel functions are the same: one flat row of bytes.
    Blend<Functor<Mode>>(s, d, 3 * n, o);
  } else {
    for (int i = 0; i < n; i += kChunk)
      BlendChannel3<Mode>(s + 3 * i, d + 3 * i, kOpaque, std::min(kChunk, n - i), o);
  }
}

// 32-bit source: spread into 3-byte layout, with its alpha for every byte.
template <int Mode>
void Row32(const uint8_t* s, uint8_t* d, int n, int o) {
  alignas(64) uint8_t s3[3 * kChunk], a3[3 * kChunk];
  for (int i = 0; i < n; i += kChunk) {
    const int m = std::min(kChunk, n - i);
    const uint8_t* p = s + 4 * i;
    for (int k = 0; k < m; ++k, p += 4) {
      s3[3 * k] = p[0], s3[3 * k + 1] = p[1], s3[3 * k + 2] = p[2];
      a3[3 * k] = a3[3 * k + 1] = a3[3 * k + 2] = p[3];
    }
    if constexpr (Mode < kFirstChannelMode)
      BlendAlpha<Functor<Mode>, false>(s3, d + 3 * i, a3, nullptr, 3 * m, o);
    else
      BlendChannel3<Mode>(s3, d + 3 * i, a3, m, o);
  }
}

// 8-bit source onto 24 bits: the byte is the grey value of all channels.
template <int Mode>
void RowGrey(const uint8_t* s, uint8_t* d, int n, int o) {
  if constexpr (Mode == 0) return;  // there is no opacity draw of grey onto colour
  alignas(64) uint8_t s3[3 * kChunk];
  for (int i = 0; i < n; i += kChunk) {
    const int m = std::min(kChunk, n - i);
    for (int k = 0; k < m; ++k) s3[3 * k] = s3[3 * k + 1] = s3[3 * k + 2] = s[i + k];
    if constexpr (Mode < kFirstChannelMode)
      Blend<Functor<Mode>>(s3, d + 3 * i, 3 * m, o);
    else
      BlendChannel3<Mode>(s3, d + 3 * i, kOpaque, m, o);
  }
}

template <int Mode>
void Row8(const uint8_t* s, uint8_t* d, int n, int o) {
  if constexpr (Mode == 0) {
    if (o == 256) return void(std::memcpy(d, s, size_t(n)));
  }
  // The red function: modes 0..22, and 23 ("Red") takes the source.
  if constexpr (Mode < kFirstChannelMode || ChangedByte(Mode) == 2) Blend<Functor<Mode>>(s, d, n, o);
}

template <int... Modes>
constexpr std::array<TModeKernels, kModes> MakeKernels(std::integer_sequence<int, Modes...>) {
  return {TModeKernels{&Row24<Modes>, &Row32<Modes>, &RowGrey<Modes>, &Row8<Modes>}...};
}

constexpr std::array<TModeKernels, kModes> kKernels = MakeKernels(std::make_integer_sequence<int, kModes>());
