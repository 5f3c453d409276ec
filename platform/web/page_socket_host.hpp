// What a page's WebSocket needs of the server that made it: the routes that know its session,
// the bridge to the nodes, and the slot to give back when it closes.
#pragma once

#include "platform/web/connection_table.hpp"
#include "platform/web/node_bridge.hpp"
#include "platform/web/web_routes.hpp"

namespace platform::web {

class PageSocketHost {
 public:
  virtual WebRoutes& Routes() = 0;
  virtual NodeBridge& Bridge() = 0;
  // The connection has closed: its slot is free.
  virtual void Leave(ServerConnection* connection) = 0;

 protected:
  ~PageSocketHost() = default;
};

}  // namespace platform::web
