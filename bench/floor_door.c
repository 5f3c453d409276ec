// The floor of the side-by-side benchmark: a minimal C program doing a door's I/O on a line.
// It writes one screen the size of the door's title with the door's pause prompt, animates that
// prompt as the door does (the same bytes every 100 ms, on the first frame's schedule) until the
// first key, which it takes; then it echoes every key (a backspace as "\b \b"), and it ends with
// exit code 0 when the caller hangs up. Usage: floor_door [--socket=FD] [--poll]; without
// --socket the caller is on standard input and output. With --poll it waits for each key as the
// door must, in a poll of the line, a pipe and a listening socket, instead of in the read.
#define _GNU_SOURCE  // ppoll
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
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

// One frame of the animated word, as the door writes it: the lower-case letter at index lower, the
// rest blue; the cycle's first frame starts light blue.
static size_t PauseFrame(char* out, int first, int lower) {
  static const char word[] = "PAUSE";
  static const char blue[] = "\x1b[0;34;40m", lightBlue[] = "\x1b[0;1;34;40m";
  size_t n = 0;
  const char* start = first ? lightBlue : blue;
  memcpy(out + n, start, strlen(start));
  n += strlen(start);
  memcpy(out + n, "\x1b[20;38H", 8);
  n += 8;
  memcpy(out + n, word, (size_t)lower);
  n += (size_t)lower;
  memcpy(out + n, lightBlue, sizeof lightBlue - 1);
  n += sizeof lightBlue - 1;
  out[n++] = (char)(word[lower] + 32);
  memcpy(out + n, blue, sizeof blue - 1);
  n += sizeof blue - 1;
  memcpy(out + n, word + lower + 1, (size_t)(4 - lower));
  n += (size_t)(4 - lower);
  return n;
}

static int64_t NowNs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// Where the lower-case letter stands in each of the cycle's eight frames.
static const int lowerAt[8] = {0, 1, 2, 3, 4, 3, 2, 1};

// One wake-up and one write a frame until the first key, which it takes: 0, or -1 when the
// caller hung up.
static int AnimatePause(int in, int out) {
  int64_t due = NowNs();
  for (int step = 1;; step = (step + 1) % 8) {
    due += 100 * 1000000;
    for (;;) {
      int64_t left = due - NowNs();
      if (left < 0) left = 0;
      struct timespec timeout = {(time_t)(left / 1000000000), (long)(left % 1000000000)};
      struct pollfd p = {in, POLLIN, 0};
      int r = ppoll(&p, 1, &timeout, NULL);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) break;
      char key;
      ssize_t n = read(in, &key, 1);
      if (n < 0 && errno == EINTR) continue;
      return n == 1 ? 0 : -1;
    }
    char frame[64];
    if (WriteAll(out, frame, PauseFrame(frame, step == 0, lowerAt[step])) != 0) return -1;
  }
}

int main(int argc, char** argv) {
  int in = STDIN_FILENO, out = STDOUT_FILENO;
  int pollAsDoor = 0;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--socket=", 9) == 0) in = out = atoi(argv[i] + 9);
    if (strcmp(argv[i], "--poll") == 0) pollAsDoor = 1;
  }
  // A hang-up ends the reads; it must not end the program by a signal.
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct termios raw;
  if (tcgetattr(in, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(in, TCSANOW, &raw);
  }

  // A clear, 22 coloured rows of 80 columns, the door's pause prompt and its first frame.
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
  static const char prompt[] =
      "\x1b[20;34H\x1b[0;31;40m[\x1b[0;1;37;40m\xfe\x1b[0;31;40m] \x1b[0;1;35;40mPAUSE"
      "\x1b[0;31;40m [\x1b[0;1;37;40m\xfe\x1b[0;31;40m]";
  memcpy(screen + length, prompt, sizeof prompt - 1);
  length += sizeof prompt - 1;
  length += PauseFrame(screen + length, 1, lowerAt[0]);
  if (WriteAll(out, screen, length) != 0) return 0;

  if (AnimatePause(in, out) != 0) return 0;

  // What the door watches beside the line: its wake-up pipe and the console share's listening
  // socket (here in the abstract namespace, so nothing is left behind).
  struct pollfd watched[3] = {{-1, POLLIN, 0}, {in, POLLIN | POLLRDHUP, 0}, {-1, POLLIN, 0}};
  if (pollAsDoor) {
    int wake[2];
    if (pipe(wake) != 0) return 1;
    watched[0].fd = wake[0];
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {.sun_family = AF_UNIX};
    snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "floor_door-%d", (int)getpid());
    if (listener < 0 || bind(listener, (struct sockaddr*)&addr, sizeof addr) != 0 ||
        listen(listener, 4) != 0)
      return 1;
    watched[2].fd = listener;
  }
  char keys[512];
  char echo[sizeof keys * 3];
  for (;;) {
    if (pollAsDoor && poll(watched, 3, -1) < 0 && errno != EINTR) return 1;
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
