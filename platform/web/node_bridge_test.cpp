// The node bridge against real console shares in a private directory: nodes found as they come
// and go, their descriptions, their screens read back, keys that reach them, and the ring.
#include "platform/web/node_bridge.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/charset/cp437.hpp"
#include "platform/screen/console.hpp"
#include "platform/share/console_share.hpp"
#include "test_support/temp_directory.hpp"

namespace platform::web {
namespace {

class Recorder : public NodeBridge::Listener {
 public:
  void NodesChanged() override { ++nodesChanged; }
  void ScreenChanged(int node, uint32_t) override { screens.push_back(node); }
  void Rang(int node) override { rings.push_back(node); }
  void Noted(int node, const std::string& text) override {
    notes.push_back(std::to_string(node) + ": " + text);
  }
  int nodesChanged = 0;
  std::vector<int> screens;
  std::vector<int> rings;
  std::vector<std::string> notes;
};

class NodeBridgeTest : public testing::Test {
 protected:
  NodeBridgeTest() : directory((dir.path() / "run").string()), bridge(io, directory) {}

  std::unique_ptr<ConsoleShare> Door(int node, std::string description) {
    std::string error;
    auto share = ConsoleShare::Open(directory, node, nullptr, &error);
    EXPECT_TRUE(share) << error;
    if (share) {
      share->SetDescription([description] { return share::ParseNodeDescription(description); });
    }
    return share;
  }

  // Runs the doors' side and the bridge's in turns until the condition holds.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (ConsoleShare* share : doors) {
        share->Service();
        share->SendFrames(console, 0);
      }
      io.run_for(std::chrono::milliseconds(5));
      if (done()) return true;
    }
    return false;
  }

  test_support::TempWorkingDirectory dir;
  std::string directory;
  boost::asio::io_context io;
  NodeBridge bridge;
  Console console;
  std::vector<ConsoleShare*> doors;
  Recorder recorder;
};

TEST_F(NodeBridgeTest, FindsTheNodesAndShowsTheirScreens) {
  auto first = Door(1, "Grace Hopper\t4\tidle");
  doors = {first.get()};
  ASSERT_EQ(bridge.Start(), "");
  bridge.AddListener(&recorder);
  console.SetTextAttr(0x1E);
  console.Write(std::string_view("Quit to BBS"));
  ASSERT_TRUE(RunUntil([&] { return bridge.Nodes().size() == 1; }));
  EXPECT_EQ(bridge.Nodes()[0], (NodeStatus{1, "Grace Hopper", 4, "menu", "", -1}));
  ASSERT_TRUE(RunUntil([&] {
    const ScreenFrameReader* s = bridge.Screen(1);
    return s != nullptr && s->At(11, 1).glyph == U'S';
  }));
  EXPECT_EQ(bridge.Screen(1)->At(1, 1), (ScreenCell{U'Q', 0x1E}));
  EXPECT_NE(std::find(recorder.screens.begin(), recorder.screens.end(), 1), recorder.screens.end());

  // The door's messages for its sysop come beside the screen, never on it.
  first->Note("the notify program could not start");
  console.Write(std::string_view("!"));
  ASSERT_TRUE(RunUntil([&] { return !recorder.notes.empty(); }));
  EXPECT_EQ(recorder.notes, std::vector<std::string>{"1: the notify program could not start"});
  ASSERT_TRUE(RunUntil([&] { return bridge.Screen(1)->At(12, 1).glyph == U'!'; }));
  EXPECT_EQ(bridge.Screen(1)->At(13, 1).glyph, U' ');
  EXPECT_EQ(bridge.Screen(1)->At(1, 2).glyph, U' ');

  // A door that starts later is found without asking.
  auto second = Door(7, "Ada\t0\tidle");
  doors.push_back(second.get());
  ASSERT_TRUE(RunUntil([&] { return bridge.Nodes().size() == 2; }));
  EXPECT_EQ(bridge.Nodes()[1].caller, "Ada");

  // Keys reach the door they are meant for.
  bridge.SendKeys(7, "X\x44K\x1b");
  std::vector<uint8_t> keys;
  ASSERT_TRUE(RunUntil([&] {
    while (second->HasKey()) keys.push_back(second->TakeKey());
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys, (std::vector<uint8_t>{0, 0x44, 0x1b}));
  EXPECT_FALSE(first->HasKey());

  // A door that ends leaves the list.
  int before = recorder.nodesChanged;
  doors = {first.get()};
  second.reset();
  ASSERT_TRUE(RunUntil([&] { return bridge.Nodes().size() == 1; }));
  EXPECT_GT(recorder.nodesChanged, before);
  EXPECT_EQ(bridge.Screen(7), nullptr);
  bridge.RemoveListener(&recorder);
}

TEST_F(NodeBridgeTest, APageItsAnswerAndTheChatComeOverTheAttachedConsoleAlone) {
  std::string description = "Grace Hopper\t4\tidle";
  std::string error;
  auto share = ConsoleShare::Open(directory, 2, nullptr, &error);
  ASSERT_TRUE(share) << error;
  share->SetDescription([&] { return share::ParseNodeDescription(description); });
  doors = {share.get()};
  ASSERT_EQ(bridge.Start(), "");
  bridge.AddListener(&recorder);
  ASSERT_TRUE(RunUntil([&] { return bridge.Nodes().size() == 1; }));
  ASSERT_TRUE(recorder.rings.empty());
  // Nobody can connect to the node again: what follows comes over the link the bridge holds.
  ASSERT_EQ(rename(share->Path().c_str(), (directory + "/aside").c_str()), 0);

  description = "Grace Hopper\t4\tpaging\tPrinter on fire\t0";
  share->Ring();
  console.Write(std::string_view("Paging"));
  ASSERT_TRUE(RunUntil([&] { return !recorder.rings.empty(); }));
  EXPECT_EQ(recorder.rings, std::vector<int>{2});
  // By the ring the node list already says why.
  EXPECT_EQ(bridge.Nodes()[0].state, "paging");
  EXPECT_EQ(bridge.Nodes()[0].reason, "Printer on fire");

  // Answered; then the chat ends a minute later.
  description = "Grace Hopper\t4\tchatting";
  ASSERT_TRUE(RunUntil([&] { return bridge.Nodes()[0].state == "chatting"; }));
  EXPECT_EQ(bridge.Nodes()[0].reason, "");
  description = "Grace Hopper\t5\tidle";
  ASSERT_TRUE(RunUntil([&] { return bridge.Nodes()[0].state == "menu"; }));
  EXPECT_EQ(bridge.Nodes()[0].minutes, 5);
  EXPECT_EQ(recorder.rings, std::vector<int>{2});
  ASSERT_EQ(rename((directory + "/aside").c_str(), share->Path().c_str()), 0);
  bridge.RemoveListener(&recorder);
}

TEST_F(NodeBridgeTest, SocketsNobodyAnswersAreLeftAlone) {
  ASSERT_EQ(bridge.Start(), "");
  // A socket left by a door that crashed: bound, never listened on.
  {
    auto stale = Door(4, "x\t0\tidle");
    doors = {};
  }
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = directory + "/node4.sock";
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Longer than the bridge tries to connect to a socket that a door has only just bound.
  EXPECT_FALSE(RunUntil([&] { return !bridge.Nodes().empty(); }, std::chrono::milliseconds(2500)));
  close(fd);
  // The node's next door is found.
  auto door = Door(4, "Ada\t1\tidle");
  doors = {door.get()};
  EXPECT_TRUE(RunUntil([&] { return bridge.Nodes().size() == 1; }));
}

// As /run/user/UID goes at a logout and comes back at the next login: the directory and the one
// above it removed, then made again by the next door.
TEST_F(NodeBridgeTest, FindsTheDoorsAgainOnceTheirDirectoryIsMadeAgain) {
  directory = (dir.path() / "user" / "parleybox").string();
  NodeBridge watching(io, directory);
  {
    auto first = Door(1, "Grace Hopper\t4\tidle");
    doors = {first.get()};
    ASSERT_EQ(watching.Start(), "");
    ASSERT_TRUE(RunUntil([&] { return watching.Nodes().size() == 1; }));
    doors = {};
  }
  testing::internal::CaptureStderr();
  std::filesystem::remove_all(dir.path() / "user");
  ASSERT_TRUE(RunUntil([&] { return watching.Nodes().empty(); }));
  // Nothing is watched while nothing is there, and the bridge does not spin meanwhile.
  io.run_for(std::chrono::milliseconds(100));
  auto second = Door(2, "Ada\t1\tidle");
  doors = {second.get()};
  bool found = RunUntil([&] { return watching.Nodes().size() == 1; });
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(found) << said;
  EXPECT_EQ(watching.Nodes()[0].caller, "Ada");
  EXPECT_NE(said.find(directory + " is gone"), std::string::npos) << said;
  EXPECT_NE(said.find("watching " + directory + " again"), std::string::npos) << said;
}

TEST(NodeBridge, RefusesADirectoryOthersCanUse) {
  test_support::TempWorkingDirectory dir;
  std::string open = (dir.path() / "open").string();
  mkdir(open.c_str(), 0777);
  chmod(open.c_str(), 0777);
  boost::asio::io_context io;
  NodeBridge bridge(io, open);
  EXPECT_NE(bridge.Start(), "");
}

}  // namespace
}  // namespace platform::web
