// Reading and rendering the numbers of a listing: numeric field texts, memo block
// numbers and the doubles they hold. Items are numbers read or rendered.
#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

// Field texts as a table stores them: right-aligned in their width.
constexpr std::array<std::string_view, 8> fieldTexts = {"   12.50",  "1234567.89", "        0",
                                                        "-42",       "       123", "   99.99",
                                                        "  -0.0001", "      1.5"};
// Values such fields hold, and a few that take the long way.
constexpr std::array<double, 8> typicalValues = {12.5,  1234567.89, 0.0,     -42.0,
                                                 123.0, 99.99,      -0.0001, 1.5};
constexpr std::array<double, 4> rareValues = {1e300, 1.5e-16, 4.9e-324, 1.2345678901234567e20};

template <std::size_t N>
void readTexts(benchmark::State& state, const std::array<std::string_view, N>& texts) {
  run::RunState run;
  std::vector<TextValue> held(texts.begin(), texts.end());  // the field texts a record holds
  for (auto _ : state) {
    for (const TextValue& text : held) benchmark::DoNotOptimize(readNumber(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * held.size()));
}

void readNumberOfFieldTexts(benchmark::State& state) { readTexts(state, fieldTexts); }
BENCHMARK(readNumberOfFieldTexts);

void readNumberOfMemoBlockNumbers(benchmark::State& state) {
  constexpr std::array<std::string_view, 4> texts = {"       123", "         1", "      4711",
                                                     "          "};
  readTexts(state, texts);
}
BENCHMARK(readNumberOfMemoBlockNumbers);

void readNumberOfLongTexts(benchmark::State& state) {
  constexpr std::array<std::string_view, 3> texts = {
      "1.7976931348623157E308", "123456789012345678901234", "4.9406564584124654E-324"};
  readTexts(state, texts);
}
BENCHMARK(readNumberOfLongTexts);

template <std::size_t N>
void formatValues(benchmark::State& state, const std::array<double, N>& values) {
  for (auto _ : state) {
    for (double value : values) benchmark::DoNotOptimize(formatDouble(value));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void formatDoubleOfTypicalValues(benchmark::State& state) { formatValues(state, typicalValues); }
BENCHMARK(formatDoubleOfTypicalValues);

void formatDoubleOfRareValues(benchmark::State& state) { formatValues(state, rareValues); }
BENCHMARK(formatDoubleOfRareValues);

// What the listing prints for a numeric field with decimals: the field's digits read
// as a whole number, divided by 10^k for the decimal count k.
void formatDoubleOfFieldQuotients(benchmark::State& state) {
  const std::array<double, 8> quotients = {1234567.0 / 100.0, -1234567.0 / 100.0, 12345.0 / 10000.0,
                                           4711.0 / 10.0,     99999.0 / 1000.0,   123456789.0 / 1e9,
                                           123456789.0 / 1e6, -5.0 / 100.0};
  formatValues(state, quotients);
}
BENCHMARK(formatDoubleOfFieldQuotients);

// Quotients below 10^-7: a small value with many decimals.
void formatDoubleOfSmallQuotients(benchmark::State& state) {
  const std::array<double, 4> quotients = {5.0 / 1e9, 12345.0 / 1e12, -3.0 / 1e12, 75.0 / 1e16};
  formatValues(state, quotients);
}
BENCHMARK(formatDoubleOfSmallQuotients);

// Numeric fields without decimals, and memo block numbers: whole numbers.
void formatDoubleOfWholeNumbers(benchmark::State& state) {
  constexpr std::array<double, 8> wholes = {123456.0, -4711.0,      1.0,   32767.0,
                                            -1.0,     1234567890.0, 100.0, 9007199254740992.0};
  formatValues(state, wholes);
}
BENCHMARK(formatDoubleOfWholeNumbers);

void readAndFormatFieldTexts(benchmark::State& state) {
  run::RunState run;
  std::vector<TextValue> held(fieldTexts.begin(), fieldTexts.end());
  for (auto _ : state) {
    for (const TextValue& text : held) benchmark::DoNotOptimize(formatDouble(readNumber(text)));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * held.size()));
}
BENCHMARK(readAndFormatFieldTexts);

// The same texts as a numeric field prints them: the shortcut, straight from the
// digits for all but "99.99" and "-0.0001" (which it divides and prints the general
// way's steps), and the general way for a text it does not answer.
void fieldNumberTextOrGeneralWay(benchmark::State& state) {
  run::RunState run;
  std::vector<TextValue> held(fieldTexts.begin(), fieldTexts.end());
  for (auto _ : state) {
    for (const TextValue& text : held) {
      std::optional<NumberText> shown = fieldNumberText(text.view(), 0);
      benchmark::DoNotOptimize(shown ? *shown : formatDouble(readNumber(text)));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * held.size()));
}
BENCHMARK(fieldNumberTextOrGeneralWay);

// The texts the shortcut from a field's own digits refuses, read and printed the
// general way: ids of 17 to 19 digits, many decimals above 2^53, the exponent form,
// the top of a decade. Goal: 60 ns a value, reading and printing together.
constexpr std::array<std::string_view, 8> generalTexts = {
    "12345678901234567",  "987654321098765432",   "1234567890123456789",
    "12345678.123456789", "0.000000000123456789", "1.5E-20",
    "99999.99999999999",  "-4711.0000000000007"};

void readNumberOfGeneralTexts(benchmark::State& state) { readTexts(state, generalTexts); }
BENCHMARK(readNumberOfGeneralTexts);

void readAndFormatGeneralTexts(benchmark::State& state) {
  run::RunState run;
  std::vector<TextValue> held(generalTexts.begin(), generalTexts.end());
  for (auto _ : state) {
    for (const TextValue& text : held) benchmark::DoNotOptimize(formatDouble(readNumber(text)));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * held.size()));
}
BENCHMARK(readAndFormatGeneralTexts);

// The doubles of those texts: the 16 digits of values that no whole number or
// field digits give.
void formatDoubleOfGeneralValues(benchmark::State& state) {
  constexpr std::array<double, 8> values = {12345678901234567.0,   987654321098765432.0,
                                            1234567890123456789.0, 12345678.123456789,
                                            0.000000000123456789,  1.5e-20,
                                            99999.99999999999,     -4711.0000000000007};
  formatValues(state, values);
}
BENCHMARK(formatDoubleOfGeneralValues);

// The same texts as the listing takes them: the field shortcut, which answers every
// one of them (the general way's steps from the digits it has read).
void fieldNumberTextOfGeneralTexts(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view text : generalTexts) {
      benchmark::DoNotOptimize(fieldNumberText(text, 0));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * generalTexts.size()));
}
BENCHMARK(fieldNumberTextOfGeneralTexts);

// Field texts as bench/'s tables hold them, thousands of different ones, so that no
// branch learns them, written in place as the listing writes them: ids of 17 and 18
// digits (IDS), 8 to 13 digits with 7 to 9 decimals (DECIMALS).
std::string rightAligned(std::string text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

std::vector<std::string> idTexts() {
  std::mt19937 random(20241223);
  std::vector<std::string> texts;
  for (int i = 0; i < 4096; ++i) {
    std::string digits(1, static_cast<char>('1' + random() % 9));
    while (digits.size() < 17 + static_cast<std::size_t>(i % 2)) {
      digits += static_cast<char>('0' + random() % 10);
    }
    texts.push_back(rightAligned(digits, 18));
  }
  return texts;
}

std::vector<std::string> decimalTexts() {
  std::mt19937 random(20241223);
  std::vector<std::string> texts;
  for (int i = 0; i < 4096; ++i) {
    const int decimals = 7 + i % 3;
    std::uint64_t limit = 1;
    for (int d = 0; d < 8 + i % 3 + (i / 3) % 4; ++d) limit *= 10;
    const std::uint64_t n = random() % limit * (limit / 4'000'000'000 + 1) % limit;
    std::string digits = std::to_string(n);
    while (static_cast<int>(digits.size()) <= decimals) digits.insert(0, "0");
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    if (random() % 10 == 0) digits.insert(0, "-");
    texts.push_back(rightAligned(digits, 15));
  }
  return texts;
}

void putFieldNumberTexts(benchmark::State& state, const std::vector<std::string>& texts) {
  std::array<char, 32> out;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(putFieldNumberText(text, 0, out.data()));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

void putFieldNumberTextOfIdTexts(benchmark::State& state) { putFieldNumberTexts(state, idTexts()); }
BENCHMARK(putFieldNumberTextOfIdTexts);

void putFieldNumberTextOfDecimalTexts(benchmark::State& state) {
  putFieldNumberTexts(state, decimalTexts());
}
BENCHMARK(putFieldNumberTextOfDecimalTexts);

}  // namespace
}  // namespace kalmirox::text
