#pragma once
// The blur kernel shared by the filters, the line convolutions, and the two
// blurs: Gaussian (separable, rows then columns) and motion (along rows,
// along columns, or along any other direction with bilinear samples).
//
// Kernels are 16-bit fixed point with a scale of 2^15; a convolution adds
// 2^14 and shifts right by 15. Results are defined by that integer
// arithmetic, whichever code path or number of threads computes them.
#include <cstdint>

#include "common/types.h"
#include "image/dib.h"

constexpr int kBlurMaxRadius = 100;
constexpr int kBlurTaps = 2 * kBlurMaxRadius + 1;
constexpr int kBlurWeightShift = 15;  // Fixed weights are in 1/32768
constexpr int kBlurRounding = 1 << (kBlurWeightShift - 1);

enum TBlurKernelKind { bkGaussian = 0, bkConstant = 1 };

struct TBlurKernel {
  int Radius = 1;                  // R, 1..100: taps -R..R
  float Weights[kBlurTaps] = {};   // index i + 100, normalised over -R..R
  uint16_t Fixed[kBlurTaps] = {};  // round(weight * 32768), ties to even; 0 outside -R..R

  float W(int i) const { return Weights[i + kBlurMaxRadius]; }
  int F(int i) const { return Fixed[i + kBlurMaxRadius]; }
};

// kind bkGaussian: size = standard deviation, radius cut where the tail on
// each side weighs at least 1/64; bkConstant: size = half length, the outer
// taps weigh its fraction. flash > 0 multiplies by 1 + cos(i * pi / flash)
// (zero at odd multiples of flash); side > 0 keeps taps 0..R, side < 0 keeps
// -R..0. Weights are single precision after every step, sums double.
// A size that is not positive (or not a number) gives the identity kernel;
// sizes beyond the record's 100 taps are cut there.
void BuildBlurKernel(TBlurKernel& kernel, int kind, int flash, int side, double size);

// Convolve n pixels of 24 bits in line (3n bytes) into temp and copy temp
// back: out = (16384 + sum Fixed[i] * line[q(p + i)]) >> 15, at most 255.
// Clamp: q(j) = min(max(j, 0), n - 1); Wrap: q(j) = j mod n for any j.
void ConvolveLineClamp(const TBlurKernel& kernel, uint8_t* line, uint8_t* temp, int n);
void ConvolveLineWrap(const TBlurKernel& kernel, uint8_t* line, uint8_t* temp, int n);

// Gaussian blur of a 24-bit image in place with standard deviation sigma
// pixels: every row, then every column (wrapping around or repeating the
// edge pixels). Other bit depths are left as they are. Progress: (rows +
// columns done) / (width + height), from 0 to 1.
void GaussianBlur(TDIB& image, bool wrap, double sigma, const ProgressFn& progress = {});

// Motion blur of a 24-bit image in place along the direction angle (degrees,
// counter-clockwise on screen, 0 = to the right) with the kernel kind, flash
// period and size length; wind keeps only the taps that lie in the direction
// of the angle. Rows within 0.1 degrees of the horizontal, columns within 0.1
// of the vertical, any other direction bilinear samples along the line.
void MotionBlur(TDIB& image, bool wrap, bool wind, int flash, int kind, double angle, double length,
                const ProgressFn& progress = {});

// Which code computes the blurs: the widest vector unit the processor has
// (the default) or a narrower one; tests switch it to check every path.
enum TBlurPath { bpAuto, bpScalar, bpAvx2, bpAvx512 };
extern TBlurPath BlurPath;
