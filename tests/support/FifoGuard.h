#pragma once
// Keeps a test about a FIFO from hanging: should the code under test block
// in open() on the FIFO, the guard opens the other end after a while so the
// call returns, and the test then fails on Fired(). When the test is done
// in time, the guard's thread ends at once; nothing waits in the passing
// case.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport {

class FifoGuard {
 public:
  explicit FifoGuard(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { Watch(); }) {}
  ~FifoGuard() { Release(); }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  // Ends the watch; answers whether the guard had to unblock the test.
  bool Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (woken_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
    fired_ = true;
    // Opening both ends never blocks and releases a reader or writer stuck
    // in open(); the descriptor stays open until the test is over.
    fd_ = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
    woken_.wait(lock, [this] { return done_; });
    if (fd_ >= 0) ::close(fd_);
  }

  std::string fifo_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  bool fired_ = false;
  int fd_ = -1;
  std::thread thread_;
};

}  // namespace TestSupport
