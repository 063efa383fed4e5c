// Writes the benchmark tables into the directory named on the command line:
//
//   WIDE.DBF             32767 records of twelve fields of every type, no memo file
//   MEMO.DBF + MEMO.DBT  32767 records whose memo texts run over one to five blocks,
//                        with hard and soft line breaks: some 45 MB of memo file
//   NUMERIC.DBF          32767 records of fourteen fields, eight of them numbers of
//                        widths 5 to 14 with 0 to 6 decimals
//   PLAIN.DBF            32767 records of six fields: character, date and logical
//                        fields and two numbers
//   ONE.DBF              PLAIN's layout with one record: what start-up costs
//   IDS.DBF              32767 records of eight integers of 17 and 18 digits
//   DECIMALS.DBF         32767 records of eight numbers with 7 to 9 decimals
//   MIXED.DBF            32767 records of fourteen fields: ids of 17 to 19 digits,
//                        prices near the top of their decade, rates of 4 to 6
//                        decimals, beside character, date and logical fields
//
// The contents are fixed (a seeded generator), so that every run measures the same bytes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "support/table_builder.h"

namespace {

using kalmirox::support::TableRecipe;

constexpr int recordCount = 32767;

std::string number(std::mt19937& random, int digits, int decimals) {
  long long limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  long long n = std::uniform_int_distribution<long long>(-limit / 10 + 1, limit - 1)(random);
  if (decimals == 0) return std::to_string(n);
  std::string text = std::to_string(n < 0 ? -n : n);
  while (static_cast<int>(text.size()) <= decimals) text.insert(0, "0");
  text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
  if (n < 0) text.insert(0, "-");
  return text;
}

// A whole number of exactly `digits` digits (up to 19), with no sign.
std::string digitsOf(std::mt19937& random, int digits) {
  std::string text(1, static_cast<char>('1' + std::uniform_int_distribution(0, 8)(random)));
  while (static_cast<int>(text.size()) < digits) {
    text += static_cast<char>('0' + std::uniform_int_distribution(0, 9)(random));
  }
  return text;
}

// A price of `decimals` decimals in the top twentieth of a decade of up to `digits`
// digits before the point: 9.5 to 9.99, 95 to 99.99, ... as "9999.95" or "99.90".
std::string decadeTop(std::mt19937& random, int digits, int decimals) {
  const int whole = std::uniform_int_distribution(1, digits)(random);
  std::string text = "9" + std::string(static_cast<std::size_t>(whole - 1), '9');
  if (whole > 1 && std::uniform_int_distribution(0, 1)(random) == 0) text[1] = '5';
  return text + "." + digitsOf(random, decimals + 1).substr(1);
}

std::string date(std::mt19937& random) {
  char text[9];
  std::snprintf(
      text, sizeof text, "%04d%02d%02d", std::uniform_int_distribution(1950, 2024)(random),
      std::uniform_int_distribution(1, 12)(random), std::uniform_int_distribution(1, 28)(random));
  return text;
}

std::string word(std::mt19937& random) {
  static const char* const words[] = {"Holzer",   "Brandl",   "Graz",    "Linz",
                                      "oak",      "board",    "hinge",   "invoice",
                                      "delivery", "Salzburg", "payment", "order"};
  return words[std::uniform_int_distribution<std::size_t>(0, std::size(words) - 1)(random)];
}

std::string words(std::mt19937& random, std::size_t width) {
  std::string text;
  while (text.size() + 12 < width) text += word(random) + " ";
  return text;
}

// A memo text of 100 to 2400 bytes in lines of about 60, joined by soft line
// breaks within a paragraph and hard ones between paragraphs.
std::string memoText(std::mt19937& random) {
  std::size_t length = std::uniform_int_distribution<std::size_t>(100, 2400)(random);
  std::string text;
  while (text.size() < length) {
    text += words(random, 60);
    text += std::uniform_int_distribution(0, 3)(random) == 0 ? "\r\n" : "\x8D\n";
  }
  return text;
}

TableRecipe wideTable(std::mt19937& random) {
  TableRecipe t;
  t.field("CUSTNO", 'N', 6).field("NAME", 'C', 24).field("CITY", 'C', 16).field("JOINED", 'D', 8);
  t.field("BALANCE", 'N', 10, 2)
      .field("VIP", 'L', 1)
      .field("RATE", 'N', 8, 4)
      .field("CODE", 'C', 6);
  t.field("LASTSEEN", 'D', 8)
      .field("ORDERS", 'N', 5)
      .field("PAID", 'L', 1)
      .field("REMARK", 'C', 30);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < recordCount; ++i) {
    t.record({std::to_string(100000 + i % 900000), words(random, 24), word(random), date(random),
              number(random, 7, 2), i % 3 ? "T" : "F", number(random, 3, 4),
              std::to_string(i % 9999).insert(0, "AB"), date(random), std::to_string(i % 99999),
              i % 2 ? "Y" : "N", words(random, 30)},
             i % 50 == 0 ? '*' : ' ');
  }
  return t;
}

TableRecipe numericTable(std::mt19937& random) {
  TableRecipe t;
  t.field("ACCOUNT", 'N', 8).field("NAME", 'C', 20).field("OPENED", 'D', 8).field("QTY", 'N', 5);
  t.field("PRICE", 'N', 9, 2).field("AMOUNT", 'N', 12, 2).field("ACTIVE", 'L', 1);
  t.field("RATE", 'N', 7, 4).field("WEIGHT", 'N', 8, 3).field("REGION", 'C', 4);
  t.field("BALANCE", 'N', 14, 2).field("FACTOR", 'N', 10, 6).field("CLOSED", 'D', 8);
  t.field("NOTE", 'C', 12);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < recordCount; ++i) {
    t.record({std::to_string(10000000 + i), words(random, 20), date(random), number(random, 4, 0),
              number(random, 7, 2), number(random, 10, 2), i % 4 ? "T" : "F", number(random, 5, 4),
              number(random, 6, 3), word(random).substr(0, 4), number(random, 12, 2),
              number(random, 8, 6), date(random), word(random)},
             i % 50 == 0 ? '*' : ' ');
  }
  return t;
}

// PLAIN's fields; `records` of them.
TableRecipe plainTable(std::mt19937& random, int records) {
  TableRecipe t;
  t.field("CODE", 'C', 10).field("NAME", 'C', 30).field("BORN", 'D', 8).field("MEMBER", 'L', 1);
  t.field("POINTS", 'N', 6).field("SALDO", 'N', 9, 2);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < records; ++i) {
    t.record({"K" + std::to_string(100000 + i), words(random, 30), date(random), i % 3 ? "T" : "F",
              number(random, 5, 0), number(random, 7, 2)},
             i % 50 == 49 ? '*' : ' ');
  }
  return t;
}

// Eight fields of 17 and 18 digits: ids and codes as tables keep them.
TableRecipe idsTable(std::mt19937& random) {
  TableRecipe t;
  for (int f = 0; f < 8; ++f) t.field("ID" + std::to_string(f), 'N', 18);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < recordCount; ++i) {
    std::vector<std::string> values;
    for (int f = 0; f < 8; ++f) values.push_back(digitsOf(random, 17 + (i + f) % 2));
    t.record(values);
  }
  return t;
}

// Eight measurements of 7 to 9 decimals, of 1 to 4 digits before the point.
TableRecipe decimalsTable(std::mt19937& random) {
  TableRecipe t;
  for (int f = 0; f < 8; ++f) t.field("VALUE" + std::to_string(f), 'N', 15, 7 + f % 3);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < recordCount; ++i) {
    std::vector<std::string> values;
    for (int f = 0; f < 8; ++f)
      values.push_back(number(random, 8 + f % 3 + (i + f) % 4, 7 + f % 3));
    t.record(values);
  }
  return t;
}

TableRecipe mixedTable(std::mt19937& random) {
  TableRecipe t;
  t.field("ID", 'N', 19).field("NAME", 'C', 20).field("ORDERNO", 'N', 18).field("PRICE", 'N', 9, 2);
  t.field("RATE", 'N', 8, 4).field("BOOKED", 'D', 8).field("FACTOR", 'N', 10, 6);
  t.field("TOTAL", 'N', 12, 2).field("PAID", 'L', 1).field("CODE", 'N', 17);
  t.field("FX", 'N', 9, 5).field("CITY", 'C', 12).field("UNIT", 'N', 8, 3).field("REF", 'N', 19);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < recordCount; ++i) {
    t.record(
        {digitsOf(random, 17 + i % 3), words(random, 20), digitsOf(random, 17 + i % 2),
         decadeTop(random, 5, 2), "0." + digitsOf(random, 5).substr(1), date(random),
         number(random, 7, 6), decadeTop(random, 8, 2), i % 3 ? "T" : "F", digitsOf(random, 17),
         number(random, 6, 5), word(random), decadeTop(random, 3, 3), digitsOf(random, 19)},
        i % 50 == 0 ? '*' : ' ');
  }
  return t;
}

TableRecipe memoTable(std::mt19937& random) {
  TableRecipe t;
  t.field("CUSTNO", 'N', 6)
      .field("NAME", 'C', 24)
      .field("BALANCE", 'N', 10, 2)
      .field("NOTES", 'M', 10);
  t.lastUpdate(2024, 3, 15);
  for (int i = 0; i < recordCount; ++i) {
    t.record({std::to_string(100000 + i), words(random, 24), number(random, 7, 2),
              i % 10 == 0 ? "" : t.memo(memoText(random))});
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-bench-tables DIRECTORY\n";
    return 2;
  }
  try {
    std::mt19937 random(20241223);
    std::filesystem::create_directories(argv[1]);
    wideTable(random).writeTo(argv[1], "WIDE");
    memoTable(random).writeTo(argv[1], "MEMO");
    numericTable(random).writeTo(argv[1], "NUMERIC");
    plainTable(random, recordCount).writeTo(argv[1], "PLAIN");
    plainTable(random, 1).writeTo(argv[1], "ONE");
    idsTable(random).writeTo(argv[1], "IDS");
    decimalsTable(random).writeTo(argv[1], "DECIMALS");
    mixedTable(random).writeTo(argv[1], "MIXED");
  } catch (const std::exception& e) {
    std::cerr << "make-bench-tables: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
