#pragma once
// The fixed tables that the encoder and the decoder share: zigzag order, the base quantisation
// tables and the typical Huffman tables of the baseline process.

#include <array>
#include <cstdint>

namespace jpeg {

// Position k of the zigzag sequence to its natural (row-major) index. The 16 entries past 63 map
// to 63 so that a corrupt run cannot index past a block.
extern const std::array<uint8_t, 80> kZigzag;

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
