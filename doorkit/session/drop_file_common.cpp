// Messages and file handling shared by the drop-file readers.
#include "doorkit/session/drop_file_common.hpp"

#include "doorkit/session/configuration.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/file_lookup.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "platform/system/file_access.hpp"

namespace doorkit {

void DropFileFailure(std::string_view prefix, std::string_view suffix) {
  Text message(prefix);
  message += UpperCase(Session().dropFilePath);
  message += suffix;
  StartupError(message);
}

void DropFileMissing(const DropFileMessages& file) {
  DropFileFailure("■ ERROR: "_cp, file.notFound);
}

void DropFileUnopenable(const DropFileMessages& file) {
  DropFileFailure("■ ERROR opening file:  "_cp, file.cannotOpen);
}

void DropFileUnreadable(const DropFileMessages& file) {
  DropFileFailure(file.readPrefix, file.cannotRead);
}

void ReadTextDropFile(const DropFileMessages& file,
                      const std::function<void(TextFileReader&)>& readLines) {
  Text name = Session().dropFilePath + Text(file.fileName);
  const std::string path = LocalPath(name);
  if (!platform::CanOpenForReadWrite(path)) DropFileMissing(file);
  platform::InputFile input = platform::InputFile::Open(path);
  if (!input.IsOpen()) DropFileUnopenable(file);
  TextFileReader reader(input);
  readLines(reader);
  if (reader.Failed()) DropFileUnreadable(file);
}

int16_t PortFromComText(const Text& line) {
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return static_cast<int16_t>(line[3] - '0');
}

}  // namespace doorkit
