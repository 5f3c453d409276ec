// Fuzzes the text-file reader: a program of reads (the first bytes) over a file (the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/session/text_file_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::size_t programSize = size == 0 ? 0 : data[0] % 48;
  // A first byte that asks for more operations than there are bytes is cut back: with size 10 and
  // a first byte of 47, the program gets 9 bytes and the file is empty.
  if (programSize + 1 > size) programSize = size == 0 ? 0 : size - 1;
  const uint8_t* program = data + (size == 0 ? 0 : 1);
  std::string_view file(reinterpret_cast<const char*>(program + programSize),
                        size - (size == 0 ? 0 : 1) - programSize);

  doorkit::TextFileReader in = doorkit::TextFileReader::FromBytes(file);
  bool failed = false;
  for (std::size_t i = 0; i < programSize; ++i) {
    // Set anew for each operation, so a value still in place shows that the read left its target
    // alone.
    doorkit::Text line = "unchanged";
    int32_t wide = 12345;
    int16_t narrow = 123;
    switch (program[i] % 4) {
      case 0:
        in.ReadLine(line);
        if (line.size() > doorkit::kMaxTextField && line != "unchanged") abort();
        if (failed && line != "unchanged") abort();
        break;
      case 1:
        // The low two bits chose the case and the next three give the count: 21 lands here and
        // skips 5 lines.
        in.SkipLines(program[i] / 4 % 8);
        break;
      case 2:
        in.ReadNumber(wide);
        if (failed && wide != 12345) abort();
        break;
      default:
        in.ReadNumber(narrow);
        if (failed && narrow != 123) abort();
        break;
    }
    // Once failed, a reader stays failed and changes nothing.
    if (failed && !in.Failed()) abort();
    // Updated after the checks, so the read that first fails may still change its target, but
    // later ones may not.
    failed = in.Failed();
  }
  // The result is dropped: this only has to return, whatever the bytes.
  doorkit::NumberOrZero(file);
  return 0;
}
