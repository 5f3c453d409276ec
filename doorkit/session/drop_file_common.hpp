// What the drop-file readers share: their messages, opening a text drop file, the COM text.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "doorkit/session/text_file_reader.hpp"
#include "doorkit/text.hpp"

namespace doorkit {

struct DropFileMessages {
  std::string_view fileName;    // looked up in the drop-file directory, in any case
  std::string_view notFound;    // "DOOR.SYS not found!"
  std::string_view cannotOpen;  // "DOOR.SYS!"
  std::string_view cannotRead;  // "DOOR.SYS"
  std::string_view readPrefix = kReadPrefix;

  static constexpr std::string_view kReadPrefix = "■ ERROR reading from file: "_cp;
};

// Ends the run with the prefix, the drop-file directory in capitals and the suffix.
[[noreturn]] void DropFileFailure(std::string_view prefix, std::string_view suffix);
[[noreturn]] void DropFileMissing(const DropFileMessages& file);
[[noreturn]] void DropFileUnopenable(const DropFileMessages& file);
[[noreturn]] void DropFileUnreadable(const DropFileMessages& file);

// Looks the file up, opens it and hands it to readLines; any failure ends the run.
void ReadTextDropFile(const DropFileMessages& file,
                      const std::function<void(TextFileReader&)>& readLines);

// "COM2", "COM2:": the fourth character as a digit; anything else gives 0.
int16_t PortFromComText(const Text& line);

}  // namespace doorkit
