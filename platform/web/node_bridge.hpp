// The web console's side of the console share: every running node of this user found in the
// runtime directory (watched with inotify, so nothing polls), one attached console per node
// whose frames are read back into cells, and what the node is doing as the door's notes tell it.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/node_status.hpp"
#include "platform/web/screen_frame_reader.hpp"

namespace platform::web {

class NodeBridge {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // A node came or went, or its description changed.
    virtual void NodesChanged() = 0;
    // Rows of the node's screen changed (bits 0-24), or its cursor moved.
    virtual void ScreenChanged(int node, uint32_t rows) = 0;
    // The node's screen rang; a page's bells come after the note that the node is paging.
    virtual void Rang(int node) = 0;
    // The door sent its sysop a message (a diagnostic), beside the screen.
    virtual void Noted(int node, const std::string& text) = 0;
  };

  NodeBridge(boost::asio::io_context& io, std::string directory);
  ~NodeBridge();
  NodeBridge(const NodeBridge&) = delete;
  NodeBridge& operator=(const NodeBridge&) = delete;

  // Makes sure the directory is private (creating it when missing) and starts watching it;
  // the reason when it cannot. A directory removed later is watched for until it is made again.
  std::string Start();
  // Called each time the directory is back and watched again.
  void OnDirectoryBack(std::function<void()> back) { directoryBack_ = std::move(back); }
  // Lets go of every node and stops watching.
  void Stop();

  std::vector<NodeStatus> Nodes() const;
  // The node's screen; nullptr while it is not attached.
  const ScreenFrameReader* Screen(int node) const;
  // Console-share key records for the node; dropped when it is not attached.
  void SendKeys(int node, const std::string& records);

  void AddListener(Listener* listener);
  void RemoveListener(Listener* listener);

  class Link;

 private:
  friend class Link;
  void WatchDirectory();
  bool AddDirectoryWatch();
  void DirectoryGone();
  void WatchAncestor();
  void DirectoryBack();
  void Rescan();
  void LinkEnded(int node);
  void NotifyNodes();

  boost::asio::io_context& io_;
  std::string directory_;
  struct Watch;
  std::unique_ptr<Watch> watch_;
  std::map<int, std::shared_ptr<Link>> links_;
  // Sockets nobody answered on, by their inode and change time (an inode number comes back).
  std::map<int, std::pair<ino_t, int64_t>> givenUp_;
  std::vector<Listener*> listeners_;
  std::function<void()> directoryBack_;
};

}  // namespace platform::web
