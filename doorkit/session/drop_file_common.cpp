// Messages, file handling and the layout reader shared by the drop-file readers.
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
  // The prefix comes from the format's messages because DOOR.SYS words this error differently from
  // the default.
  DropFileFailure(file.readPrefix, file.cannotRead);
}

namespace {

// Reads one row's line into the session.
struct ReadOneLine {
  TextFileReader& in;
  DoorSession& s;

  // std::visit picks the overload by the type of the row's entry, so a new kind of LineRead needs
  // an overload here.
  void operator()(Text DoorSession::*field) const { in.ReadLine(s.*field); }
  void operator()(int16_t DoorSession::*field) const { in.ReadNumber(s.*field); }
  void operator()(int32_t DoorSession::*field) const { in.ReadNumber(s.*field); }
  void operator()(const LineFlag& flag) const {
    Text line;
    in.ReadLine(line);
    // After a failed read the line is not usable: comparing it could turn a flag false or, with
    // kSetUnlessIs, true.
    if (in.Failed()) return;
    bool is = line == flag.text;
    switch (flag.rule) {
      case LineFlag::Rule::kTrueWhenIs:
        s.*flag.flag = is;
        break;
      case LineFlag::Rule::kSetWhenIs:
        if (is) s.*flag.flag = true;
        break;
      case LineFlag::Rule::kSetUnlessIs:
        if (!is) s.*flag.flag = true;
        break;
    }
  }
  void operator()(TextRule rule) const {
    Text line;
    in.ReadLine(line);
    if (!in.Failed()) rule(line, s);
  }
  void operator()(NumberRule rule) const {
    int32_t number = 0;
    in.ReadNumber(number);
    if (!in.Failed()) rule(number, s);
  }
  // Such a rule must use up exactly one line, even when it ignores the content, because the caller
  // counts one line for each row.
  void operator()(ReadRule rule) const { rule(in, s); }
};

}  // namespace

// Works on its own copy of the session, so the caller decides whether a partly filled result is
// used.
DoorSession ReadDropFileLines(TextFileReader& in, std::span<const DropFileLine> lines,
                              DoorSession s) {
  int next = 1;
  for (const DropFileLine& row : lines) {
    // `next` is the line the reader stands at. After row 4 it is 5, so row 10 skips five lines, 5
    // to 9. Rising rows, which LinesRise checks, keep this count from going negative.
    in.SkipLines(row.line - next);
    std::visit(ReadOneLine{in, s}, row.read);
    if (in.Failed()) break;
    next = row.line + 1;
  }
  return s;
}

DoorSession ReadTextDropFile(const DropFileMessages& file, std::span<const DropFileLine> lines) {
  // Nothing is put between directory and name, so the directory must already end in its separator.
  Text name = Session().dropFilePath + Text(file.fileName);
  const std::string path = LocalPath(name);
  // One open: the file must open for writing too, and is read through that descriptor.
  bool opened = false;
  platform::InputFile input = platform::InputFile::OpenReadWrite(path, &opened);
  // Both checks end the run, so their order decides which message is shown when both hold.
  if (!opened) DropFileMissing(file);
  if (!input.IsOpen()) DropFileUnopenable(file);
  TextFileReader reader(input);
  DoorSession read = ReadDropFileLines(reader, lines, Session());
  // Checked before the result is returned: the readers store it in the global session, which a
  // failed read thus leaves unchanged.
  if (reader.Failed()) DropFileUnreadable(file);
  return read;
}

void ComPortFromText(const Text& line, DoorSession& s) {
  // The length test comes first so that the fourth character is there to be read. Only that one
  // digit counts: COM12 gives port 1.
  s.comPort = line.size() < 4 || line[3] < '0' || line[3] > '9'
                  ? int16_t{0}
                  : static_cast<int16_t>(line[3] - '0');
}

void NameAndAlias(const Text& line, DoorSession& s) {
  s.userName = line;
  s.alias = line;
}

}  // namespace doorkit
