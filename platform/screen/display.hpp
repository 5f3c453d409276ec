// Where the local screen is shown: the sysop's terminal, or nowhere when the door runs headless.
#pragma once

namespace platform {

class Console;

class Display {
 public:
  virtual ~Display() = default;
  // Shows the cells that changed since the last flush, the cursor and any bells (which it takes
  // from the console, hence not const).
  virtual void Flush(Console& console) = 0;
  // Gives the terminal back in its normal mode (for the shell) and takes it again afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The next flush redraws everything.
  virtual void Invalidate() = 0;
  // False when there is no sysop terminal.
  virtual bool Interactive() const = 0;
  // True when someone sees the screen: the sysop at the door's terminal, or an attached console.
  virtual bool Watched() const { return Interactive(); }
  // False for a display whose flush never shows anything: asked once, it is not called each turn.
  virtual bool Shows() const { return true; }
};

class HeadlessDisplay final : public Display {
 public:
  void Flush(Console&) override {}
  void Suspend() override {}
  void Resume() override {}
  void Invalidate() override {}
  bool Interactive() const override { return false; }
  bool Shows() const override { return false; }
};

}  // namespace platform
