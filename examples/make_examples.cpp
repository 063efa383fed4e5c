// Writes the sample tables bundled in examples/ into the directory named on the
// command line:
//
//   CUST.DBF + CUST.DBT  customers, version 131: fields of every type, one deleted
//                        record, memo texts of one block and of two blocks with hard
//                        (13 10) and soft (141 10) line breaks, one record without memo
//   PARTS.DBF            a parts list, version 3, no memo file
//
// The output is fixed (no date of today), so the committed files can be compared
// with it byte for byte.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/table_builder.h"

namespace {

using kalmirox::support::TableRecipe;

// A memo text as the memo editor stores it: the lines of one paragraph joined by
// soft line breaks (141 10), the paragraphs by hard ones (13 10).
std::string memoText(const std::vector<std::vector<std::string_view>>& paragraphs) {
  std::string text;
  for (const auto& lines : paragraphs) {
    if (!text.empty()) text += "\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += "\x8D\n";
      text += lines[i];
    }
  }
  return text;
}

TableRecipe customers() {
  TableRecipe t;
  t.field("CUSTNO", 'N', 5)
      .field("NAME", 'C', 20)
      .field("CITY", 'C', 15)
      .field("JOINED", 'D', 8)
      .field("BALANCE", 'N', 9, 2)
      .field("VIP", 'L', 1)
      .field("NOTES", 'M', 10);
  t.lastUpdate(2024, 3, 15);

  t.record({"10001", "Margarete Holzer", "Salzburg", "19870312", "1250.00", "T",
            t.memo("Prefers invoices by post.\r\nCall before 10 in the morning.")});
  t.record(
      {"10002", "Thomas Brandl", "Graz", "19880521", "-86.40", "F",
       t.memo(memoText({
           {"Customer since the spring fair of 1988. Runs a small joinery",
            "with four employees and orders mostly hardwood boards, glue and",
            "fittings; larger orders come twice a year, before Easter and in", "September."},
           {"Payment: usually within 30 days. The balance is negative because",
            "of a credit note for a damaged delivery of oak panels (see the",
            "letter of 12 January), to be set off against the next invoice."},
           {"Delivery: the yard gate is closed on Saturdays. Drivers should ask",
            "for Mr Brandl or his daughter Eva at the workshop, not at the", "house next door."},
           {"Remember to send the new price list as soon as it is printed."},
       }))});
  t.record({"10003", "Ilse Kronberger", "Linz", "19861130", "0.00", "F"});
  t.deleted({"10004", "Peter Aigner", "Innsbruck", "19890204", "430.75", "T",
             t.memo("Moved away; account closed in April 1990.")});
  t.record({"10005", "Anna Lechner", "Wien", "19900817", "12.50", "T",
            t.memo(memoText({{"Wants a call when the blue", "enamel pots are back in stock."}}))});
  t.record({"10006", "Josef Mayrhofer", "Klagenfurt", "19910109", "2075.10", "F",
            t.memo("Account held jointly with his brother Franz.")});
  t.record({"10007", "Karin Steiner", "Bregenz", "19920625", "318.00", "T",
            t.memo("New address from July:\r\nSeestrasse 14\r\n6900 Bregenz")});
  return t;
}

TableRecipe parts() {
  TableRecipe t;
  t.field("PARTNO", 'C', 6)
      .field("DESCR", 'C', 24)
      .field("PRICE", 'N', 8, 2)
      .field("QTY", 'N', 5)
      .field("TAXABLE", 'L', 1)
      .field("ADDED", 'D', 8);
  t.lastUpdate(1991, 11, 4);
  t.record({"A-1001", "Hinge, brass, 50 mm", "3.95", "240", "T", "19880114"});
  t.record({"A-1002", "Hinge, steel, 75 mm", "2.40", "515", "T", "19880114"});
  t.record({"B-2040", "Wood glue, 1 kg", "11.20", "36", "T", "19890302"});
  t.record({"C-0007", "Oak board 2000x200x20", "48.00", "12", "T", "19900920"});
  t.record({"S-0001", "Delivery within town", "25.00", "0", "F", "19911104"});
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-examples DIRECTORY\n";
    return 2;
  }
  try {
    const std::filesystem::path directory = argv[1];
    customers().writeTo(directory, "CUST");
    parts().writeTo(directory, "PARTS");
  } catch (const std::exception& failure) {
    std::cerr << "make-examples: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
