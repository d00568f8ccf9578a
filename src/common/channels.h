#pragma once
// The colour channels a tool can be told to work on, numbered as the
// channel selectors show them (one selected, or several as bits of a set).
#include <array>

enum TColorChannel { ccRed = 0, ccGreen = 1, ccBlue = 2, ccGray = 3, ccRGB = 4 };
using TColorChannels = unsigned;
constexpr TColorChannels ChannelBit(TColorChannel c) { return 1u << c; }
constexpr TColorChannels kColorChannels = ChannelBit(ccRed) | ChannelBit(ccGreen) | ChannelBit(ccBlue);

// Their names, by channel, as hints and command-line values show them.
constexpr std::array<const char*, 5> kColorChannelNames = {"red", "green", "blue", "gray", "RGB"};
