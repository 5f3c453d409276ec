// What the benchmarks that run the built door share: medians and percentiles of timings, and the
// door's working directory (configuration, drop file and settings) for one ANSI or plain caller.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/process_cpu.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

// door.cfg, DOOR.SYS (the example's caller on COM1 at 38400, below the edit level) and a
// settings file (no tune, edit level 100, 30 minutes, open, no password) in dir.
inline void WriteDoorFiles(const std::string& dir, bool ansi) {
  std::ofstream(dir + "/door.cfg") << "GAP\r\n" << dir << "\r\nBench BBS\r\nBench Sysop\r\n0\r\n";
  std::istringstream example(ReadWholeFile(PARLEYBOX_SOURCE_DIR "/examples/door.sys"));
  std::ofstream drop(dir + "/DOOR.SYS");
  std::string text;
  for (int n = 1; std::getline(example, text); ++n) {
    if (n == 1) text = "COM1:\r";
    if (n == 2) text = "38400\r";
    if (n == 15) text = "10\r";  // below the edit level: the caller's menu
    if (n == 20) text = ansi ? "GR\r" : "NG\r";
    drop << text << "\n";
  }
  std::string settings = {27, 0, 100, 0, 30, 0, 1, 0, 0, 0};
  settings.append(11, '\0');
  std::ofstream(dir + "/PrlyBox.Dat", std::ios::binary) << settings;
}

}  // namespace bench
