// parleybox --web-login: the running web console hands out one-time login addresses through a
// socket in the runtime directory, to the same user only (the directory is private, and each
// side checks the other's credentials).
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <functional>
#include <string>

namespace platform::web {

std::string LoginSocketPath(const std::string& directory);

class LoginSocket {
 public:
  // A fresh login address, each time one is asked for.
  using Issue = std::function<std::string()>;
  LoginSocket(boost::asio::io_context& io, const std::string& directory, Issue issue);
  ~LoginSocket();
  LoginSocket(const LoginSocket&) = delete;
  LoginSocket& operator=(const LoginSocket&) = delete;

  // Offers the socket (again, after the directory came back); the reason when it cannot.
  std::string Start();
  void Stop();

 private:
  void Accept();

  boost::asio::io_context& io_;
  std::string path_;
  Issue issue_;
  boost::asio::local::stream_protocol::acceptor acceptor_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// The address from the console running in the directory; empty, with the reason in *error, when
// none answers.
std::string AskForLoginAddress(const std::string& directory, std::string* error);

}  // namespace platform::web
