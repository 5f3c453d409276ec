// The serial tty as the caller's line.
#include "platform/tty_line_device.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

namespace platform {

namespace {

// Opens a serial tty, puts it into raw mode and works its modem lines. OpenTtyLine checks the
// descriptor, then Start records in modemLines_ whether the lines could be read; flow control,
// carrier, clear-to-send and Release depend on that answer. Each termios change reads the current
// attributes, alters some flags and writes them back, so unrelated settings survive. Attribute and
// modem-line calls go through TtyControl, so a fake can stand behind the same device.
class IoctlTtyControl final : public TtyControl {
 public:
  explicit IoctlTtyControl(int fd) : fd_(fd) {}
  bool GetAttributes(termios* t) override { return tcgetattr(fd_, t) == 0; }
  bool SetAttributes(const termios& t) override { return tcsetattr(fd_, TCSANOW, &t) == 0; }
  bool GetModemLines(int* bits) override { return ioctl(fd_, TIOCMGET, bits) == 0; }
  void RaiseModemLines(int bits) override { ioctl(fd_, TIOCMBIS, &bits); }
  void LowerModemLines(int bits) override { ioctl(fd_, TIOCMBIC, &bits); }

 private:
  int fd_;
};

struct RateSpeed {
  int32_t rate;
  speed_t speed;
};

// Keep the rates ascending: StandardLineRate takes the first entry that is high enough, and the
// last one as its ceiling.
constexpr RateSpeed kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

std::unique_ptr<TtyControl> FdTtyControl(int fd) {
  return std::make_unique<IoctlTtyControl>(fd);
}

termios RawLineTermios(termios t, bool modemLines) {
  // Comes first because cfmakeraw clears IXON and sets 8 bits without parity; the flow-control
  // flags set before it would be lost.
  cfmakeraw(&t);
  // XOFF stops the output in the kernel, within the bytes the UART holds; XON or any other byte
  // starts it again. Only the caller's flow control: the door never sends XOFF itself.
  t.c_iflag |= IXON | IXANY;
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
  t.c_cflag |= CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  // With CRTSCTS on, CTS holds the output, and with CLOCAL off a lost carrier hangs up the tty.
  // Without modem lines CLOCAL makes the kernel ignore carrier.
  if (modemLines) {
    t.c_cflag |= CRTSCTS;
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  } else {
    t.c_cflag |= CLOCAL;
  }
  // One byte is enough to satisfy a read, and no timer runs between bytes.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool ApplyLineFormat(termios* t, int dataBits, int parity, int stopBits) {
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // All three values are checked before the first change, so a false return leaves *t as it was.
  if (dataBits < 5 || dataBits > 8 || parity < 0 || parity > 2 || stopBits < 1 || stopBits > 2)
    return false;
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  t->c_cflag |= kSizes[dataBits - 5];
  if (stopBits == 2) t->c_cflag |= CSTOPB;
  if (parity == 1) t->c_cflag |= PARENB;           // even
  if (parity == 2) t->c_cflag |= PARENB | PARODD;  // odd
  return true;
}

int32_t StandardLineRate(int32_t rate) {
  // Rounds up: 14400 has no entry, so 19200 is the first that fits. 9999999 passes the whole table
  // and gets 4000000.
  for (const RateSpeed& r : kRates) {
    if (r.rate >= rate) return r.rate;
  }
  return std::end(kRates)[-1].rate;
}

speed_t SpeedOfRate(int32_t standardRate) {
  for (const RateSpeed& r : kRates) {
    if (r.rate == standardRate) return r.speed;
  }
  // B0 as an output speed means hang up, so Configure rounds with StandardLineRate first and looks
  // up only rates that are in the table.
  return B0;
}

TtyLineDevice::TtyLineDevice(int fd, std::unique_ptr<TtyControl> control)
    : FdLineDevice(fd, fd), fd_(fd), control_(std::move(control)) {}

TtyLineDevice::~TtyLineDevice() {
  // Closing here happens while control_ still exists; it is gone by the time the base destructor
  // runs.
  Close();
}

bool TtyLineDevice::Start(std::string* error) {
  termios t{};
  if (!control_->GetAttributes(&t)) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  int bits = 0;
  // A failed query is no error: a pty, for one, has no modem lines and runs on without them.
  modemLines_ = control_->GetModemLines(&bits);
  if (!control_->SetAttributes(RawLineTermios(t, modemLines_))) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (modemLines_) control_->RaiseModemLines(TIOCM_DTR | TIOCM_RTS);
  return true;
}

void TtyLineDevice::Configure(int32_t rate, int dataBits, int parity, int stopBits) {
  termios t{};
  if (!control_->GetAttributes(&t)) return;
  // A refused format leaves the old one in t, and the rate below is still applied. A rate of 0 or
  // less keeps the current speed.
  ApplyLineFormat(&t, dataBits, parity, stopBits);
  if (rate > 0) {
    speed_t speed = SpeedOfRate(StandardLineRate(rate));
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  control_->SetAttributes(t);
}

bool TtyLineDevice::ModemCarrier() {
  int bits = 0;
  // Without readable lines the answer is yes, so a tty that lacks them is not taken for a lost
  // caller.
  if (!modemLines_ || !control_->GetModemLines(&bits)) return true;
  return (bits & TIOCM_CD) != 0;
}

bool TtyLineDevice::ClearToSend() {
  int bits = 0;
  if (!modemLines_ || !control_->GetModemLines(&bits)) return true;
  return (bits & TIOCM_CTS) != 0;
}

void TtyLineDevice::Release() {
  // fd_ is -1 after the first release, so a second call does not close a descriptor number that
  // may have been reused.
  if (fd_ < 0) return;
  // The BBS takes the caller back: DTR stays raised (HUPCL off), RTS goes down.
  termios t{};
  if (control_->GetAttributes(&t)) {
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    control_->SetAttributes(t);
  }
  if (modemLines_) control_->LowerModemLines(TIOCM_RTS);
  close(fd_);
  fd_ = -1;
}

std::unique_ptr<LineDevice> OpenTtyLine(const std::string& path, std::string* error) {
  // O_NONBLOCK keeps open from waiting for carrier, and O_NOCTTY keeps the line from becoming the
  // process's controlling terminal.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    if (error) *error = "not a terminal device";
    return nullptr;
  }
  auto device = std::make_unique<TtyLineDevice>(fd, FdTtyControl(fd));
  if (!device->Start(error)) return nullptr;  // the device closes the descriptor
  return device;
}

}  // namespace platform
