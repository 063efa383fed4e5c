// Exact integers of up to 1280 bits, for the few number conversions that a 128-bit
// product leaves open and for working out the table of powers of ten when the
// program is built. Only what those need: products with small factors and powers of
// five, shifts, division by a small divisor, comparison. Private to the text module.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "text/number_parts.h"

namespace kalmirox::text::detail {

// Hands `step` the factors whose product is 5^exponent: 5^13 (below 2^32) as often as
// it goes, then the rest.
template <class Step>
constexpr void forFactorsOfFive(int exponent, Step step) {
  constexpr std::uint32_t fiveToThirteen = 1'220'703'125;
  for (; exponent >= 13; exponent -= 13) step(fiveToThirteen);
  std::uint32_t rest = 1;
  while (exponent-- > 0) rest *= 5;
  step(rest);
}

// INVARIANT: limbs_[i] is the digit of 2^(32 i); the digits from size_ on are 0, and
// limbs_[size_ - 1] is not (size_ is 0 for the value 0). No operation may carry a
// value past the last limb: every caller stays below 2^1280 (the largest, the
// powers of five up to 5^342 times a 64-bit factor and a few hundred bits of shift,
// take some 900 bits).
class BigInteger {
 public:
  static constexpr int limbCount = 40;

  constexpr BigInteger() = default;
  constexpr explicit BigInteger(UInt128 value) {
    for (; value != 0; value >>= 32) limbs_[size_++] = static_cast<std::uint32_t>(value);
  }

  constexpr void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      carry += std::uint64_t{limbs_[i]} * factor;
      limbs_[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    if (factor == 0) size_ = 0;
  }

  // Times 5^exponent.
  constexpr void multiplyByPowerOfFive(int exponent) {
    forFactorsOfFive(exponent, [this](std::uint32_t factor) { multiply(factor); });
  }

  constexpr void shiftLeft(int bits) {
    if (size_ == 0 || bits == 0) return;
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    if (bitShift != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t limb = limbs_[i];
        limbs_[i] = limb << bitShift | carry;
        carry = limb >> (32 - bitShift);
      }
      if (carry != 0) limbs_[size_++] = carry;
    }
    if (limbShift != 0) {
      for (int i = size_ - 1; i >= 0; --i) limbs_[i + limbShift] = limbs_[i];
      std::fill_n(limbs_.begin(), limbShift, 0u);
      size_ += limbShift;
    }
  }

  // Divides by `divisor` (not 0), dropping the remainder.
  constexpr void divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t part = remainder << 32 | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  // Divided by 5^exponent, rounded down: each division drops only what the next
  // would drop too, so the quotients of the steps make the quotient of the whole.
  constexpr void divideByPowerOfFive(int exponent) {
    forFactorsOfFive(exponent, [this](std::uint32_t factor) { divide(factor); });
  }

  // The count of bits up to the highest one set; 0 for the value 0.
  constexpr int bitWidth() const {
    return size_ == 0 ? 0 : 32 * (size_ - 1) + std::bit_width(limbs_[size_ - 1]);
  }

  // The value's highest 128 bits, the rest dropped. REQUIRES: bitWidth() >= 128.
  constexpr UInt128 leading128() const {
    const int drop = bitWidth() - 128;
    UInt128 bits = 0;
    for (int i = size_ - 1; i >= drop / 32 && i >= 0; --i) {
      const int position = 32 * i - drop;  // of the limb's lowest bit in the result
      const UInt128 limb = limbs_[i];
      bits |= position >= 0 ? limb << position : limb >> -position;
    }
    return bits;
  }

  // -1, 0 or 1 as a is less than, equal to or greater than b.
  friend constexpr int compare(const BigInteger& a, const BigInteger& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::array<std::uint32_t, limbCount> limbs_{};
  int size_ = 0;
};

}  // namespace kalmirox::text::detail
