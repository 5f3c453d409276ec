// A file of fixed-size records whose I/O errors end the run with the run time's error number,
// after a short report on the local screen and on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/record_file.hpp"

namespace doorkit {

class DoorRecordFile {
 public:
  DoorRecordFile(std::string name, int recordSize)
      : name_(std::move(name)), recordSize_(recordSize) {}

  // Opens the existing file for reading and writing; false on any error, nothing reported.
  bool TryOpen();
  // The same open, where an error is fatal.
  void Open();
  // Creates the file anew holding one record, whole or not at all; the file is not left open.
  void CreateWithRecord(const void* source);
  // Record numbers count from 0.
  void SeekRecord(int32_t record);
  void ReadRecord(void* destination);
  void WriteRecord(const void* source);
  void Close();

 private:
  void Check(int error);

  std::string name_;
  int recordSize_;
  platform::RecordFile file_;
};

// "Runtime error 100: disk read error on PrlyBox.Dat"
std::string IoErrorReport(int errorNumber, std::string_view fileName);
// Reports the error and ends the run with its number as the exit code.
[[noreturn]] void FatalIoError(int errorNumber, std::string_view fileName);

}  // namespace doorkit
