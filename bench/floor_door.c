// The floor of the side-by-side benchmark: a minimal C program doing a door's I/O on a line.
// It writes one screen the size of the door's title, echoes every key (a backspace as "\b \b")
// and ends with exit code 0 when the caller hangs up. Usage: floor_door [--socket=FD]; without
// it the caller is on standard input and output.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    bytes += n;
    length -= (size_t)n;
  }
  return 0;
}

int main(int argc, char** argv) {
  int in = STDIN_FILENO, out = STDOUT_FILENO;
  if (argc > 1 && strncmp(argv[1], "--socket=", 9) == 0) in = out = atoi(argv[1] + 9);
  // A hang-up ends the reads; it must not end the program by a signal.
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct termios raw;
  if (tcgetattr(in, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(in, TCSANOW, &raw);
  }

  // A clear, 22 coloured rows of 80 columns, and a pause prompt ending as the door's does.
  static char screen[4096];
  size_t length = 0;
  memcpy(screen, "\x1b[2J\x1b[H", 7);
  length = 7;
  for (int row = 0; row < 22; ++row) {
    memcpy(screen + length, "\x1b[0;1;36;40m", 12);
    length += 12;
    memset(screen + length, 'A' + row, 80);
    length += 80;
    memcpy(screen + length, "\r\n", 2);
    length += 2;
  }
  static const char prompt[] = "\x1b[0;1;37;40m[PAUSE]\x1b[0;31;40m]";
  memcpy(screen + length, prompt, sizeof prompt - 1);
  length += sizeof prompt - 1;
  if (WriteAll(out, screen, length) != 0) return 0;

  char keys[512];
  char echo[sizeof keys * 3];
  for (;;) {
    ssize_t n = read(in, keys, sizeof keys);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    size_t e = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (keys[i] == '\b' || keys[i] == 0x7F) {
        memcpy(echo + e, "\b \b", 3);
        e += 3;
      } else {
        echo[e++] = keys[i];
      }
    }
    if (WriteAll(out, echo, e) != 0) return 0;
  }
}
