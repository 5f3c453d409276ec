// Record files for the door application, with the run time's fatal I/O errors.
#include "doorkit/machine/record_file_io.hpp"

#include "doorkit/comms/door_output.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/system/diagnostics.hpp"

namespace doorkit {

namespace {

// An error number without a case here still gets the general wording; the report prints the number
// beside it, so the two together stay specific.
std::string_view IoErrorText(int errorNumber) {
  switch (errorNumber) {
    case platform::kIoFileNotFound:
      return "file not found";
    case platform::kIoAccessDenied:
      return "access denied";
    case platform::kIoDiskRead:
      return "disk read error";
    case platform::kIoDiskWrite:
      return "disk write error";
    default:
      return "I/O error";
  }
}

}  // namespace

std::string IoErrorReport(int errorNumber, std::string_view fileName) {
  return "Runtime error " + std::to_string(errorNumber) + ": " +
         std::string(IoErrorText(errorNumber)) + " on " + std::string(fileName);
}

void FatalIoError(int errorNumber, std::string_view fileName) {
  std::string report = IoErrorReport(errorNumber, fileName);
  LocalConsoleWrite("\r\n" + report + "\r\n");
  platform::Diagnostic(report, platform::LocalCopy::kOnTheLocalScreen);
  // The report is written before this call because EndRun does not come back: the function is
  // declared [[noreturn]], and the error number becomes the exit code.
  EndRun(errorNumber, RunEndCause::kFatalError);
}

bool DoorRecordFile::TryOpen() {
  // The result is compared here and not passed to Check, so a missing file is an answer for the
  // caller and does not end the run.
  return file_.OpenExisting(name_) == platform::kIoOk;
}

void DoorRecordFile::Open() {
  Check(file_.OpenExisting(name_));
}

void DoorRecordFile::CreateWithRecord(const void* source) {
  // This works from the name alone and leaves file_ untouched, so Open or TryOpen must still come
  // before any seek, read or write.
  Check(platform::RecordFile::CreateWhole(name_, source, static_cast<std::size_t>(recordSize_)));
}

void DoorRecordFile::SeekRecord(int32_t record) {
  // The record number is widened before the multiplication: record 3,000,000 of 1,000 bytes starts
  // at 3,000,000,000, which a 32-bit product could not hold.
  Check(file_.Seek(static_cast<int64_t>(record) * recordSize_));
}

void DoorRecordFile::ReadRecord(void* destination) {
  Check(file_.Read(destination, static_cast<std::size_t>(recordSize_)));
}

void DoorRecordFile::WriteRecord(const void* source) {
  Check(file_.Write(source, static_cast<std::size_t>(recordSize_)));
}

void DoorRecordFile::Close() {
  Check(file_.Close());
}

// Returns only when there was no error, so the methods that call it need no failure path of their
// own.
void DoorRecordFile::Check(int error) {
  if (error == platform::kIoOk) return;
  // The file is not held open past the end of the run; a second error here adds nothing.
  file_.Close();
  FatalIoError(error, name_);
}

}  // namespace doorkit
