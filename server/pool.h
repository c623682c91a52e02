// A fixed set of database connections shared by the request threads: each
// request borrows one for its queries and gives it back.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

template <typename Connection>
class ConnectionPool {
 public:
  void add(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(connection.get());
    all_.push_back(std::move(connection));
  }
  bool empty() const { return all_.empty(); }

  // The borrowed connection, returned to the pool when it goes away.
  class Lease {
   public:
    Lease(ConnectionPool *pool, Connection *connection) : pool_(pool), connection_(connection) {}
    ~Lease() { pool_->give_back(connection_); }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    Connection *operator->() const { return connection_; }
    Connection &operator*() const { return *connection_; }

   private:
    ConnectionPool *pool_;
    Connection *connection_;
  };

  Lease borrow() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty(); });
    Connection *connection = idle_.back();
    idle_.pop_back();
    return Lease(this, connection);
  }

 private:
  void give_back(Connection *connection) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(connection);
    }
    available_.notify_one();
  }

  std::mutex mutex_;  // guards idle_
  std::condition_variable available_;
  std::vector<Connection *> idle_;
  std::vector<std::unique_ptr<Connection>> all_;
};
