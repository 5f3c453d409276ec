// The start of a program up to its first write on the line: its CPU, minor page faults and
// system calls from the exec, read while ptrace holds it there (a seccomp filter stops it only at
// the exec and the writes, so the start itself runs at full speed).
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "bench/process_cpu.hpp"

namespace bench {

struct TracedFigures {
  double cpuUs = 0;      // from the exec call to the first write's entry
  long minorFaults = 0;  // the same span
  int systemCalls = 0;   // between the exec and the first write; only when counted
};

// The nanoseconds on a CPU and the minor faults of one thread, from /proc.
inline void ThreadCounters(pid_t pid, double* ns, long* minorFaults) {
  std::string id = std::to_string(pid);
  *ns = std::strtod(ReadWholeFile("/proc/" + id + "/schedstat").c_str(), nullptr);
  // Field 10 of stat, counted after the command's closing parenthesis (field 2).
  std::string stat = ReadWholeFile("/proc/" + id + "/stat");
  std::size_t at = stat.rfind(')');
  *minorFaults = -1;
  if (at == std::string::npos) return;
  const char* p = stat.c_str() + at + 1;
  for (int field = 3; field < 10; ++field) {
    while (*p == ' ') ++p;
    while (*p != ' ' && *p != '\0') ++p;
  }
  *minorFaults = std::strtol(p, nullptr, 10);
}

// In the child, just before it execs: every system call stops for the tracer when counting,
// else only the exec and the write calls.
inline void InstallStopFilter(bool everyCall) {
  sock_filter all[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE)};
  sock_filter writes[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 5, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_writev, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_sendto, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_sendmsg, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
  };
  sock_fprog program{};
  program.len = static_cast<unsigned short>(everyCall ? 1 : sizeof writes / sizeof writes[0]);
  program.filter = everyCall ? all : writes;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
    _exit(126);
  }
}

// Forks, lets prepare wire up the child's descriptors and directory, and execs argv with env
// under the tracer; stops the program at its first write on lineFd, reads its counters and ends
// it. Nothing when it ended or failed before writing.
inline std::optional<TracedFigures> TraceToFirstWrite(const std::function<void()>& prepare,
                                                      char* const argv[], char* const env[],
                                                      int lineFd, bool countCalls) {
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    prepare();
    // Stopped first, so that the tracer asks for the filter's stops before the filter is there.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    InstallStopFilter(countCalls);
    execve(argv[0], argv, env);
    _exit(127);
  }
  std::optional<TracedFigures> result;
  double startNs = 0, ns = 0;
  long startFaults = 0, faults = 0;
  int status = 0;
  bool execed = false;
  int calls = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return std::nullopt;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int signal = 0;
  for (;;) {
    ptrace(PTRACE_CONT, pid, nullptr, signal);
    signal = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) break;
    int event = status >> 16;
    if (event == PTRACE_EVENT_EXEC) {
      execed = true;
      continue;
    }
    if (event != PTRACE_EVENT_SECCOMP) {
      signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) break;
    if (!execed) {
      // The exec call: the span starts here.
      if (info.seccomp.nr == SYS_execve) ThreadCounters(pid, &startNs, &startFaults);
      continue;
    }
    bool write = info.seccomp.nr == SYS_write || info.seccomp.nr == SYS_writev ||
                 info.seccomp.nr == SYS_sendto || info.seccomp.nr == SYS_sendmsg;
    if (write && static_cast<int>(info.seccomp.args[0]) == lineFd) {
      ThreadCounters(pid, &ns, &faults);
      result = TracedFigures{(ns - startNs) / 1000, faults - startFaults, calls};
      break;
    }
    ++calls;
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
  }
  return result;
}

}  // namespace bench
