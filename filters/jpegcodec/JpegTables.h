#pragma once
// The fixed tables that the encoder and the decoder share: zigzag order, the base quantisation
// tables and the typical Huffman tables of the baseline process.

#include <array>
#include <cstdint>

namespace jpeg {

// Position k of the zigzag sequence to its natural (row-major) index. The 16 entries past 63 map
// to 63 so that a corrupt run cannot index past a block.
// Known when compiling, so that vector code can build its shuffles from it.
inline constexpr std::array<uint8_t, 80> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Base quantisation tables in natural order.
extern const std::array<uint8_t, 64> kBaseLuminanceQuant;
extern const std::array<uint8_t, 64> kBaseChrominanceQuant;

// A Huffman table as a DHT segment defines it: code counts per length 1-16, then the symbols.
struct HuffmanSpec {
  std::array<uint8_t, 16> counts;
  const uint8_t* symbols;
  int symbolCount;
};

extern const HuffmanSpec kDcLuminance;
extern const HuffmanSpec kDcChrominance;
extern const HuffmanSpec kAcLuminance;
extern const HuffmanSpec kAcChrominance;

// Code word and length per symbol value (length 0: the symbol has no code).
struct HuffmanCodes {
  std::array<uint16_t, 256> code{};
  std::array<uint8_t, 256> length{};
};

// Canonical codes of a table, in the order of code lengths.
HuffmanCodes BuildHuffmanCodes(const HuffmanSpec& spec);

}  // namespace jpeg
